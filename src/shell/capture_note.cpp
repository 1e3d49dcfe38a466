#include "shell/capture_note.hpp"

#include "platform/app/app_handle.hpp"
#include "shell/note_id.hpp"
#include "shell/string_slot.hpp"
#include "shell/window_actions.hpp"
#include "vault/notes/notes.hpp"

namespace orvane::shell {

namespace {

Result<void> open_main_window(AppHandle& app) {
  WindowActions* windows = window_actions(app);
  if (windows == nullptr) return fail(kNoWindowsText);
  return windows->open_main_window();
}

}  // namespace

Result<void> show_capture_note(AppHandle& app, std::string_view window_label,
                               std::string_view doc_id, const std::optional<std::string>& vault) {
  // The label comes first: another window learns nothing about which ids would pass.
  if (window_label != kCaptureWindowLabel) return fail(kCaptureWindowRequiredText);
  if (!is_valid_note_id(doc_id)) return fail(kInvalidNoteIdText);
  // With a vault, the note must really be there; its content is not needed.
  if (vault && !vault::read_note(*vault, doc_id)) return fail(kNoteNotSavedText);

  pending_capture_note_slot().store(std::string(doc_id));

  WindowActions* windows = window_actions(app);
  if (windows == nullptr || !windows->has_window(kMainWindowLabel)) {
    auto opened = open_main_window(app);
    if (!opened) {
      // Nobody will take a note whose window never came up.
      pending_capture_note_slot().clear();
      return opened.error();
    }
  }
  if (windows->show_and_focus(kMainWindowLabel)) emit_capture_note_ready(app);
  return {};
}

Result<std::optional<std::string>> take_capture_note(std::string_view window_label) {
  if (window_label != kMainWindowLabel) return fail(kMainWindowRequiredText);
  return pending_capture_note_slot().take();
}

void emit_capture_note_ready(AppHandle& app) {
  app.emit_to(kMainWindowLabel, kCaptureNoteReadyEvent, nullptr);
}

Result<void> open_in_new_window(AppHandle& app, std::string path) {
  opened_file_slot().store(std::move(path));
  return open_main_window(app);
}

std::optional<std::string> take_opened_file() { return opened_file_slot().take(); }

std::optional<std::string> take_opened_url() { return opened_url_slot().take(); }

}  // namespace orvane::shell
