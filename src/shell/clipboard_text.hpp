// Text the pages put on the desktop's clipboard (the support address of Help > Contact
// Support), from main windows only: the capture window has nothing to copy.
#pragma once

#include <string_view>

#include "common/result.hpp"

namespace orvane {
class AppHandle;
}

namespace orvane::shell {

inline constexpr const char* kMainWindowsOnlyText = "main windows only";

// From a window of the main-windows capability: the text on the clipboard through the
// application's ClipboardService; without one, not supported.
Result<void> write_clipboard_text(AppHandle& app, std::string_view window_label,
                                  std::string_view text);

}  // namespace orvane::shell
