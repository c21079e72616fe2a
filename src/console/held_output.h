#pragma once

// Standard output as the console sends it: text and native console calls in the order they
// were made, sent as they come, or from Hold on kept back until Release sends them or
// DropHeld forgets them. Holding is what lets the run make every line of a successful
// commit ready before the listing is written and show nothing while it is locked.
//
// Where nobody watches the lines come (a pipe, a file, the journal) they are gathered and
// sent together, as the C library's streams do there: once before the listing is locked,
// and once at the end. Each write to standard output is a system call that a run of about
// half a millisecond pays for, and the bytes and their order are the same either way.

#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "host/native_console.h"

namespace kelmar {

class HeldOutput {
 public:
  // The native console's calls, as the text between them is sent.
  enum class Call { kSetColour, kRestoreColours, kClear };

  HeldOutput(Host& host, NativeConsole* native) : host_(host), native_(native) {}
  // From now on what is sent is gathered until SendGathered, Hold or Release.
  void Gather() { gathering_ = true; }

  // Text to send; it goes out at the next Send unless held.
  void Add(std::string_view text) { pending_.append(text); }
  void Add(char c) { pending_ += c; }
  // A call of the native console, made once the text before it has gone out.
  void CallNative(Call call, int colour = 0);
  // Sends what was added, unless held or gathered.
  void Send();
  // Sends what was added and gathered, unless held; it allocates nothing.
  void SendGathered();
  // A line end sent at once, allocating nothing: memory running out is what cuts text off.
  void SendLineEnd();
  // Room for bytes more of text, so that adding them allocates nothing.
  void MakeRoom(std::size_t bytes) { pending_.reserve(pending_.size() + bytes); }

  // From Hold on nothing reaches standard output. ReadyToRelease, once the held text is
  // complete, makes room for what the console adds when it finishes, so that neither
  // Release nor a finish right after it allocates anything. DropHeld when nothing is held
  // does nothing and says so.
  void Hold();
  void ReadyToRelease();
  void Release();
  bool DropHeld();
  bool holding() const { return holding_; }
  // Whether everything sent so far reached standard output.
  bool AllWritten() const { return allWritten_; }

 private:
  void Write(std::string_view text);
  void Make(Call call, int colour);

  Host& host_;
  NativeConsole* native_;
  std::string pending_;
  bool allWritten_ = true;
  bool gathering_ = false;
  // While held: where the held text begins in pending_, and each native console call with
  // the place in the text where it was made.
  bool holding_ = false;
  std::size_t heldFrom_ = 0;
  struct HeldCall {
    std::size_t at;
    Call call;
    int colour;
  };
  std::vector<HeldCall> heldCalls_;
};

}  // namespace kelmar
