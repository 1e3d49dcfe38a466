// The two hand-overs between windows: a note the capture window saved, shown in the window
// "main"; and a file a page wants opened in a new main window, taken by that window's page.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "config/app_context.hpp"  // kMainWindowLabel

namespace orvane {
class AppHandle;
}

namespace orvane::shell {

inline constexpr const char* kCaptureWindowLabel = "capture";
inline constexpr const char* kCaptureNoteReadyEvent = "orvane4:capture-note-ready";

inline constexpr const char* kCaptureWindowRequiredText = "capture window required";
inline constexpr const char* kInvalidNoteIdText = "invalid note id";
inline constexpr const char* kNoteNotSavedText = "note was not saved in the vault";
inline constexpr const char* kMainWindowRequiredText = "main window required";

// From the window "capture" only: checks the id (and, with a vault, that the note can be
// read there), keeps it for the window "main", brings that window up (opening it when there
// is none) and tells it the note is ready. A failed opening clears the kept id again.
Result<void> show_capture_note(AppHandle& app, std::string_view window_label,
                               std::string_view doc_id, const std::optional<std::string>& vault);

// From the window "main" only: the kept note id, once.
Result<std::optional<std::string>> take_capture_note(std::string_view window_label);

// Sends the ready event, with a null payload, to the windows labelled "main" only.
void emit_capture_note_ready(AppHandle& app);

// Keeps the path for the next page that asks and opens a main window. The path is neither
// checked nor compared with any folder: it is only handed over.
Result<void> open_in_new_window(AppHandle& app, std::string path);

std::optional<std::string> take_opened_file();
std::optional<std::string> take_opened_url();

}  // namespace orvane::shell
