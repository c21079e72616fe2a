#include "host/win32_host.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>

namespace kelmar {

namespace {

// Bytes of the ANSI code page to UTF-16; '/' becomes '\', which every call takes.
std::wstring Wide(const std::string& bytes, UINT codePage = CP_ACP) {
  if (bytes.empty()) return std::wstring();
  int size = static_cast<int>(bytes.size());
  int length = ::MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(codePage, 0, bytes.data(), size, wide.data(), length);
  return wide;
}

std::wstring WidePath(const std::string& path) {
  std::wstring wide = Wide(path);
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  return wide;
}

// UTF-16 to the ANSI code page; nullopt when some character has no exact equivalent there,
// so that a name is never handed on in a form that would name another file or none.
std::optional<std::string> Narrow(const wchar_t* wide) {
  int length = static_cast<int>(std::wcslen(wide));
  if (length == 0) return std::string();
  BOOL lossy = FALSE;
  int size = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, length, nullptr, 0, nullptr,
                                   &lossy);
  if (size <= 0 || lossy) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, length, bytes.data(), size, nullptr,
                        &lossy);
  if (lossy) return std::nullopt;
  return bytes;
}

// The failure the last call's error names; one that set none is said as a general failure.
HostStatus LastFailure() {
  DWORD error = ::GetLastError();
  return HostStatus::Failed(error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE);
}

// The errors that mean "there is no such entry", against those that mean it could not be
// looked at (no access, a sharing or device fault).
bool IsAbsence(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_NOT_READY:
    case ERROR_DIRECTORY:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_CANT_RESOLVE_FILENAME:
      return true;
    default:
      return false;
  }
}

// The entry a name leads to, opened with no access at all, which any file allows, only to
// be asked what it is: this follows links as the POSIX stat does, and tells a device from a
// file. kAbsent when there is none, a failure when the name cannot be looked at.
HostStatus OpenForALook(const std::wstring& path, HANDLE& handle) {
  handle = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle != INVALID_HANDLE_VALUE) return {};
  if (IsAbsence(::GetLastError())) return HostStatus::Answer(HostStatus::Kind::kAbsent);
  return LastFailure();
}

std::int64_t NanosecondsSince1970(FILETIME time) {
  // FILETIME counts 100 ns from 1601-01-01 UTC.
  constexpr std::int64_t kEpochDifference = 116444736000000000;
  std::int64_t ticks = (static_cast<std::int64_t>(time.dwHighDateTime) << 32) |
                       static_cast<std::int64_t>(time.dwLowDateTime);
  return (ticks - kEpochDifference) * 100;
}

// What an open handle is: only a disk file or directory is more than kOther.
HostResult<HostEntry> EntryOf(HANDLE handle) {
  HostEntry entry;
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(handle) != FILE_TYPE_DISK) return entry;
  if (!::GetFileInformationByHandle(handle, &info)) return LastFailure();
  entry.type = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryType::kDirectory
                                                                  : EntryType::kRegular;
  entry.ownerWritable = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0;
  entry.modified = NanosecondsSince1970(info.ftLastWriteTime);
  entry.hidden = (info.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
  entry.device = info.dwVolumeSerialNumber;
  entry.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  entry.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return entry;
}

OVERLAPPED At(std::uint64_t offset) {
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  where.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return where;
}

// Windows has no signals to block: a console's Ctrl+C, Ctrl+Break and close reach a
// program as control events, on a thread of their own, and a handler that returns TRUE
// keeps the default, which ends the process, from running. While a file holds them, the
// first such event is kept here and acted on once the file is closed.
std::atomic<bool> holdingEvents{false};
std::atomic<DWORD> heldEvent{~DWORD{0}};

BOOL WINAPI HoldEvent(DWORD event) {
  if (!holdingEvents.load()) return FALSE;
  DWORD none = ~DWORD{0};
  heldEvent.compare_exchange_strong(none, event);
  return TRUE;
}

// The most one ReadFile or WriteFile call is given; DWORD counts, and a smaller piece
// keeps every call well inside what any device accepts.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

// The volume and file index that tell one open file from another.
bool SameFile(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION one{}, other{};
  return ::GetFileInformationByHandle(a, &one) && ::GetFileInformationByHandle(b, &other) &&
         one.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
         one.nFileIndexHigh == other.nFileIndexHigh && one.nFileIndexLow == other.nFileIndexLow;
}

class Win32File : public HostFile {
 public:
  Win32File(HANDLE handle, std::wstring path) : handle_(handle), path_(std::move(path)) {}
  ~Win32File() override {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    ReleaseEvents();
  }

  HostResult<std::size_t> Read(std::uint64_t offset, char* data, std::size_t size) override {
    OVERLAPPED where = At(offset);
    DWORD got = 0;
    DWORD want = static_cast<DWORD>(std::min(size, kMaxTransfer));
    if (!::ReadFile(handle_, data, want, &got, &where)) {
      // Reading at or past the end with an offset says so as an error.
      if (::GetLastError() == ERROR_HANDLE_EOF) return std::size_t{0};
      return LastFailure();
    }
    return static_cast<std::size_t>(got);
  }

  HostStatus Write(std::uint64_t offset, const char* data, std::size_t size) override {
    while (size > 0) {
      OVERLAPPED where = At(offset);
      DWORD put = 0;
      DWORD want = static_cast<DWORD>(std::min(size, kMaxTransfer));
      ::SetLastError(ERROR_SUCCESS);
      if (!::WriteFile(handle_, data, want, &put, &where) || put == 0) return LastFailure();
      data += put;
      size -= put;
      offset += put;
    }
    return {};
  }

  HostStatus Sync() override {
    return ::FlushFileBuffers(handle_) != 0 ? HostStatus() : LastFailure();
  }

  HostStatus Close() override {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    HostStatus closed = ::CloseHandle(handle) != 0 ? HostStatus() : LastFailure();
    ReleaseEvents();
    return closed;
  }

  HostResult<HostEntry> Status() override { return EntryOf(handle_); }

  HostResult<std::uint64_t> Size() override {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handle_, &size)) return LastFailure();
    if (size.QuadPart < 0) return HostStatus::Failed(ERROR_INVALID_DATA);
    return static_cast<std::uint64_t>(size.QuadPart);
  }

  HostStatus TryLock() override {
    OVERLAPPED whole{};
    if (::LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                     MAXDWORD, &whole)) {
      return {};
    }
    DWORD error = ::GetLastError();
    if (error == ERROR_LOCK_VIOLATION) return HostStatus::Answer(HostStatus::Kind::kBusy);
    // A file system without byte-range locks gives nothing to wait for.
    if (error == ERROR_NOT_SUPPORTED) return {};
    return HostStatus::Failed(error);
  }

  HostStatus StillAtPath() override {
    HANDLE named = INVALID_HANDLE_VALUE;
    if (HostStatus looked = OpenForALook(path_, named); !looked.ok()) {
      return looked.absent() ? HostStatus::Answer(HostStatus::Kind::kMoved) : looked;
    }
    bool same = SameFile(named, handle_);
    ::CloseHandle(named);
    return same ? HostStatus() : HostStatus::Answer(HostStatus::Kind::kMoved);
  }

  HostStatus HoldInterruptionsUntilClose() override {
    if (holding_) return {};
    holdingEvents.store(true);
    holding_ = ::SetConsoleCtrlHandler(HoldEvent, TRUE) != 0;
    if (holding_) return {};
    HostStatus failed = LastFailure();
    holdingEvents.store(false);
    return failed;
  }

 private:
  // An event that came meanwhile ends the run now, after the close, as it would have then.
  void ReleaseEvents() {
    if (!holding_) return;
    holding_ = false;
    holdingEvents.store(false);
    ::SetConsoleCtrlHandler(HoldEvent, FALSE);
    if (heldEvent.load() != ~DWORD{0}) ::ExitProcess(STATUS_CONTROL_C_EXIT);
  }

  HANDLE handle_;
  std::wstring path_;
  bool holding_ = false;
};

// Every byte to a file or pipe, as many writes as that takes.
// Every unit through put, as many calls as that takes, at most most units at a time:
// put(data, want, &put) writes some of them, false on a failure. One that writes nothing
// is a failure, never a loop.
template <class Unit, class Put>
HostStatus PutEveryUnit(const Unit* data, std::size_t left, std::size_t most, Put put) {
  while (left > 0) {
    DWORD done = 0;
    DWORD want = static_cast<DWORD>(std::min(left, most));
    ::SetLastError(ERROR_SUCCESS);
    if (!put(data, want, &done) || done == 0) return LastFailure();
    data += done;
    left -= done;
  }
  return {};
}

HostStatus WriteFully(HANDLE stream, std::string_view bytes) {
  return PutEveryUnit(bytes.data(), bytes.size(), kMaxTransfer,
                      [stream](const char* data, DWORD want, DWORD* done) {
                        return ::WriteFile(stream, data, want, done, nullptr) != 0;
                      });
}

// Text to a file or pipe as the text-mode output of a DOS or Windows C runtime has it:
// every line feed written as CR LF. Put together a piece at a time in a buffer of its own,
// so that it needs no memory even for the last words of a process that has none left.
HostStatus WriteText(HANDLE stream, std::string_view bytes) {
  char buffer[4096];
  std::size_t used = 0;
  for (char c : bytes) {
    if (used + 2 > sizeof buffer) {
      HostStatus written = WriteFully(stream, std::string_view(buffer, used));
      if (!written.ok()) return written;
      used = 0;
    }
    if (c == '\n') buffer[used++] = '\r';
    buffer[used++] = c;
  }
  return WriteFully(stream, std::string_view(buffer, used));
}

// A standard stream that is a console takes the bytes as they are (its line feed starts
// a new line); any other gets them as text.
HostStatus WriteStream(HANDLE stream, std::string_view bytes) {
  DWORD mode = 0;
  if (::GetConsoleMode(stream, &mode)) return WriteFully(stream, bytes);
  return WriteText(stream, bytes);
}

// Whether the handle is a console's screen buffer; info then holds what it shows now.
bool IsConsole(HANDLE output, CONSOLE_SCREEN_BUFFER_INFO& info) {
  DWORD mode = 0;
  return output != INVALID_HANDLE_VALUE && output != nullptr && ::GetConsoleMode(output, &mode) &&
         ::GetConsoleScreenBufferInfo(output, &info);
}

}  // namespace

namespace {

const LastWords* lastWords = nullptr;

[[noreturn]] void EndWithLastWords() noexcept {
  if (lastWords) {
    for (auto [stream, words] : {std::pair{STD_OUTPUT_HANDLE, lastWords->output},
                                 std::pair{STD_ERROR_HANDLE, lastWords->error}}) {
      HANDLE handle = ::GetStdHandle(stream);
      if (handle != INVALID_HANDLE_VALUE && handle != nullptr) (void)WriteStream(handle, words);
    }
  }
  ::ExitProcess(1);
}

}  // namespace

void PrepareProcess(const LastWords& words) {
  lastWords = &words;
  std::set_terminate(EndWithLastWords);
}

Win32Host::Win32Host() : output_(::GetStdHandle(STD_OUTPUT_HANDLE)) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  console_ = IsConsole(output_, info);
}

HostStatus Win32Host::WriteOutput(std::string_view bytes) {
  if (console_) {
    std::wstring text = Wide(std::string(bytes), CP_UTF8);
    return PutEveryUnit(text.data(), text.size(), 16384,
                        [this](const wchar_t* data, DWORD want, DWORD* done) {
                          return ::WriteConsoleW(output_, data, want, done, nullptr) != 0;
                        });
  }
  return WriteText(output_, bytes);
}

Win32NativeConsole::Win32NativeConsole() : output_(::GetStdHandle(STD_OUTPUT_HANDLE)) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (IsConsole(output_, info)) attributes_ = info.wAttributes;
}

HostStatus Win32Host::WriteError(std::string_view bytes) {
  HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
  if (error == INVALID_HANDLE_VALUE) return LastFailure();
  if (error == nullptr) return HostStatus::Failed(ERROR_INVALID_HANDLE);
  return WriteStream(error, bytes);
}

void Win32NativeConsole::SetColour(int colour) {
  // The low four bits are the foreground: blue 1, green 2, red 4, bright 8, which is the
  // DOS colour numbering. Everything else, the background included, stays as found.
  auto attributes = static_cast<WORD>((attributes_ & ~WORD{0x0F}) | (colour & 0x0F));
  ::SetConsoleTextAttribute(output_, attributes);
}

void Win32NativeConsole::RestoreColours() { ::SetConsoleTextAttribute(output_, attributes_); }

void Win32NativeConsole::Clear() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(output_, &info)) return;
  DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  COORD origin{0, 0};
  DWORD written = 0;
  ::FillConsoleOutputCharacterW(output_, L' ', cells, origin, &written);
  ::FillConsoleOutputAttribute(output_, info.wAttributes, cells, origin, &written);
  ::SetConsoleCursorPosition(output_, origin);
}

HostResult<std::string> Win32Host::GetVariable(const std::string& name) {
  std::wstring wideName = Wide(name);
  std::wstring value(256, L'\0');
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    DWORD length =
        ::GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
        return HostStatus::Answer(HostStatus::Kind::kAbsent);
      }
      return std::string();  // set, and empty
    }
    if (length < value.size()) {
      value.resize(length);
      break;
    }
    value.resize(length);  // too small: length is the size needed, the terminator included
  }
  return Narrow(value.c_str()).value_or(std::string());
}

void Win32Host::Pause(int milliseconds) { ::Sleep(static_cast<DWORD>(milliseconds)); }

HostResult<LocalTime> Win32Host::ReadLocalClock() {
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  return LocalTime{now.wYear, now.wMonth,  now.wDay,   now.wDayOfWeek,
                   now.wHour, now.wMinute, now.wSecond};
}

namespace {

// Whether the file's last byte, at size - 1, ends a line. The log is opened for appending
// only, so the byte is read through an open of its own, which a log the runner cannot read
// refuses: then the line is added as it is. The open must be of the file appended to.
bool EndsInLineEnd(const std::wstring& path, FileId appendedTo, LARGE_INTEGER size) {
  if (size.QuadPart <= 0) return true;
  HANDLE reader = ::CreateFileW(path.c_str(), FILE_READ_DATA,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (reader == INVALID_HANDLE_VALUE) return true;
  char last = '\n';
  DWORD got = 0;
  HostResult<HostEntry> read = EntryOf(reader);
  if (read.ok() && read->id() == appendedTo) {
    OVERLAPPED where = At(static_cast<std::uint64_t>(size.QuadPart - 1));
    if (!::ReadFile(reader, &last, 1, &got, &where) || got != 1) last = '\n';
  }
  ::CloseHandle(reader);
  return last == '\n';
}

}  // namespace

HostStatus Win32Host::AppendLine(const std::string& path, std::string_view line,
                                 std::span<const FileId> excluded) {
  // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end, whoever else
  // appends, and a log the runner may append to but not read takes the line.
  std::wstring wide = WidePath(path);
  HANDLE file = ::CreateFileW(wide.c_str(), FILE_APPEND_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastFailure();
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    ::CloseHandle(file);
    return HostStatus::Answer(HostStatus::Kind::kNotRegular);
  }
  HostResult<HostEntry> opened = EntryOf(file);
  if (!opened.ok() || std::ranges::find(excluded, opened->id()) != excluded.end()) {
    ::CloseHandle(file);
    return opened.ok() ? HostStatus::Answer(HostStatus::Kind::kExcluded) : opened.status();
  }
  // A line an earlier run left unfinished is ended first.
  LARGE_INTEGER size{};
  if (::GetFileSizeEx(file, &size) && !EndsInLineEnd(wide, opened->id(), size)) {
    (void)WriteFully(file, "\n");
  }
  DWORD put = 0;
  HostStatus written;
  ::SetLastError(ERROR_SUCCESS);
  if (!::WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &put, nullptr) ||
      put != line.size()) {
    written = LastFailure();
    if (put > 0) (void)WriteFully(file, "\n");
  }
  ::CloseHandle(file);
  return written;
}

// Windows makes a symbolic link only for a user given the privilege, an administrator's
// choice: there is no other user's link to refuse.
HostStatus Win32Host::CheckLinks(const std::string&) { return {}; }

HostResult<std::string> Win32Host::FullPath(const std::string& path) {
  std::wstring wide = WidePath(path);
  DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return LastFailure();
  std::wstring full(size, L'\0');
  DWORD length = ::GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return LastFailure();
  full.resize(length);
  std::optional<std::string> narrow = Narrow(full.c_str());
  if (!narrow) return HostStatus::Failed(ERROR_NO_UNICODE_TRANSLATION);
  return std::move(*narrow);
}

long Win32Host::ProcessId() { return static_cast<long>(::GetCurrentProcessId()); }

HostStatus Win32Host::ListDirectory(const std::string& path, const NameVisitor& visit) {
  std::wstring pattern = WidePath(path);
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L':') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    DWORD error = ::GetLastError();
    // A root has no "." entry: with nothing in it, the search finds no file at all.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES) return {};
    if (IsAbsence(error)) return HostStatus::Answer(HostStatus::Kind::kAbsent);
    return HostStatus::Failed(error);
  }
  HostStatus result;
  for (;;) {
    bool hidden = (found.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
    bool dots = std::wcscmp(found.cFileName, L".") == 0 || std::wcscmp(found.cFileName, L"..") == 0;
    if (!hidden && !dots) {
      std::optional<std::string> name = Narrow(found.cFileName);
      if (name && !visit(*name)) break;
    }
    if (!::FindNextFileW(search, &found)) {
      if (::GetLastError() != ERROR_NO_MORE_FILES) result = LastFailure();
      break;
    }
  }
  ::FindClose(search);
  return result;
}

HostResult<HostEntry> Win32Host::Stat(const std::string& path) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (HostStatus looked = OpenForALook(WidePath(path), handle); !looked.ok()) return looked;
  HostResult<HostEntry> entry = EntryOf(handle);
  ::CloseHandle(handle);
  return entry;
}

// The system's message for the error, as one line: Windows ends its messages with a full
// stop and a line break, which a line of the Unix form does without. Asked in UTF-16 and
// narrowed as every name is, so that a message the ANSI code page cannot hold exactly is
// given by its number instead.
std::string Win32Host::DescribeError(std::uint32_t error) {
  wchar_t* text = nullptr;
  DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string words;
  if (length > 0 && text) {
    while (length > 0 && (text[length - 1] == L'\r' || text[length - 1] == L'\n' ||
                          text[length - 1] == L' ' || text[length - 1] == L'.')) {
      text[--length] = L'\0';
    }
    words = Narrow(text).value_or(std::string());
  }
  if (text) ::LocalFree(text);
  return words.empty() ? "system error " + std::to_string(error) : words;
}

HostResult<std::unique_ptr<HostFile>> Win32Host::OpenReadWrite(const std::string& path) {
  // OPEN_EXISTING never creates a file and never truncates one; others may go on reading.
  std::wstring wide = WidePath(path);
  HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD error = ::GetLastError();
    if (IsAbsence(error)) return HostStatus::Answer(HostStatus::Kind::kAbsent);
    // Another program opened it sharing it with none (an editor saving it, a backup): it
    // lets go when done, as a lock's holder does.
    if (error == ERROR_SHARING_VIOLATION) return HostStatus::Answer(HostStatus::Kind::kBusy);
    return LastFailure();
  }
  // A device or a console opened by its name is no listing.
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    ::CloseHandle(handle);
    return HostStatus::Answer(HostStatus::Kind::kNotRegular);
  }
  return std::unique_ptr<HostFile>(std::make_unique<Win32File>(handle, std::move(wide)));
}

}  // namespace kelmar
