/*
 * A one-shot Responder: an atomic flag in heap state lets only the first answer through, and an
 * unanswered one answers the dropped-call error when destroyed or overwritten.
 */
#include "platform/app/ipc/call.hpp"

namespace orvane {

Responder::Responder(Deliver deliver) : state_(std::make_unique<State>()) {
  state_->deliver = std::move(deliver);
}

Responder& Responder::operator=(Responder&& other) noexcept {
  if (this != &other) {
    // The responder being replaced is answered first, so its page is not left waiting.
    drop();
    state_ = std::move(other.state_);
  }
  return *this;
}

Responder::~Responder() { drop(); }

void Responder::drop() {
  if (state_ && !state_->answered.load()) answer(CommandError(kDroppedText));
  state_.reset();
}

void Responder::answer(CommandReply reply) {
  // exchange sets the flag and returns its old value in one step, so two threads answering at once
  // deliver once.
  if (!state_ || state_->answered.exchange(true)) return;
  if (state_->deliver) state_->deliver(std::move(reply));
}

bool Responder::answered() const { return !state_ || state_->answered.load(); }

}  // namespace orvane
