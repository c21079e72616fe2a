#include <cstdlib>
#include <exception>

// Linked only where the C++ runtime is linked into the program. The runtime's default
// terminate handler prints the pending exception's type by name, and for that brings in its
// demangler: 48 KB of code, read-only data and relocated tables that every run maps and
// relocates as it starts, for a handler that never runs, since the process installs its own
// (the last words) before anything can throw. Defining the default here leaves the
// runtime's own out of the link; should it ever be called, it ends the process as the
// runtime's would after its message.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
