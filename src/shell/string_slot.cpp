/*
 * Implements StringSlot with a lock around each access, and hands out three process-wide slots,
 * each allocated once on its first call.
 */
#include "shell/string_slot.hpp"

#include <utility>

namespace orvane::shell {

void StringSlot::store(std::string text) {
  std::lock_guard lock(mutex_);
  value_ = std::move(text);
}

std::optional<std::string> StringSlot::take() {
  std::lock_guard lock(mutex_);
  // exchange moves the text out and empties the slot in one locked step, so two takers never both
  // receive the same text.
  return std::exchange(value_, std::nullopt);
}

void StringSlot::clear() {
  std::lock_guard lock(mutex_);
  value_.reset();
}

// Never destroyed: a window could still ask while the process ends.
StringSlot& opened_url_slot() {
  static auto* slot = new StringSlot();
  return *slot;
}

StringSlot& opened_file_slot() {
  static auto* slot = new StringSlot();
  return *slot;
}

StringSlot& pending_capture_note_slot() {
  static auto* slot = new StringSlot();
  return *slot;
}

}  // namespace orvane::shell
