/*
 * Keeps text in one buffer and, while held, native calls in a list beside it, each marked with the
 * buffer's length when it was made. Release uses those marks to replay text and calls in their
 * order. A failed write clears a flag and the sending goes on.
 */
#include "console/held_output.h"

namespace kelmar {

void HeldOutput::CallNative(Call call, int colour) {
  if (holding_) {
    heldCalls_.push_back({pending_.size(), call, colour});
    return;
  }
  // Gathered text goes out too, or the call would overtake it.
  SendGathered();
  Make(call, colour);
}

void HeldOutput::Send() {
  if (!gathering_) SendGathered();
}

void HeldOutput::SendGathered() {
  if (holding_ || pending_.empty()) return;
  Write(pending_);
  pending_.clear();
}

void HeldOutput::SendLineEnd() {
  // While gathering, only spare capacity is used; a full buffer is sent first and the line end
  // written directly.
  if (holding_ || (gathering_ && pending_.size() < pending_.capacity())) {
    pending_ += '\n';  // room made by Hold, or left
    return;
  }
  SendGathered();
  Write("\n");
}

void HeldOutput::Hold() {
  SendGathered();
  holding_ = true;
  heldFrom_ = pending_.size();
  heldCalls_.clear();
  heldCalls_.reserve(32);
  pending_.reserve(pending_.size() + 256);
}

void HeldOutput::ReadyToRelease() {
  pending_.reserve(pending_.size() + 64);
  heldCalls_.reserve(heldCalls_.size() + 2);
}

void HeldOutput::Release() {
  holding_ = false;
  std::string_view held = pending_;
  std::size_t sent = 0;
  for (const HeldCall& call : heldCalls_) {
    // With "abc" held and a call at 1, "a" goes out, then the call, then "bc"; a second call at 1
    // writes no text.
    if (call.at > sent) Write(held.substr(sent, call.at - sent));
    sent = call.at;
    Make(call.call, call.colour);
  }
  heldCalls_.clear();
  if (sent < held.size()) Write(held.substr(sent));
  pending_.clear();
}

bool HeldOutput::DropHeld() {
  if (!holding_) return false;
  holding_ = false;
  pending_.resize(heldFrom_);
  heldCalls_.clear();
  return true;
}

void HeldOutput::Write(std::string_view text) {
  if (!host_.WriteOutput(text).ok()) allWritten_ = false;
}

void HeldOutput::Make(Call call, int colour) {
  switch (call) {
    case Call::kSetColour:
      native_->SetColour(colour);
      break;
    case Call::kRestoreColours:
      native_->RestoreColours();
      break;
    case Call::kClear:
      native_->Clear();
      break;
  }
}

}  // namespace kelmar
