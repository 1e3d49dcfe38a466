// Process-wide one-value hand-over slots between windows: one page stores a text, the next
// page that asks takes it. Each slot has its own lock, never held while a window opens or an
// event is sent.
#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace orvane::shell {

class StringSlot {
 public:
  // Replaces the content; an earlier text that nobody took is dropped.
  void store(std::string text);
  // The content, leaving the slot empty; nullopt when it was empty.
  std::optional<std::string> take();
  void clear();

 private:
  std::mutex mutex_;
  std::optional<std::string> value_;
};

// The three slots, created empty on first use and kept for the life of the process.
StringSlot& opened_url_slot();            // filled by nothing in this program
StringSlot& opened_file_slot();           // the file a new main window should open
StringSlot& pending_capture_note_slot();  // the captured note the window "main" should open

}  // namespace orvane::shell
