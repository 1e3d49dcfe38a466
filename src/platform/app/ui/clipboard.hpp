// The desktop's clipboard as a backend provides it, installed into the application's state.
//
// Design note: a page's own clipboard call needs a user's gesture in the engine, which a menu
// command is not (it arrives as an event), so text the application copies goes through here.
#pragma once

#include <string_view>

#include "common/result.hpp"

namespace orvane {

inline constexpr const char* kClipboardRefusedText = "the clipboard did not take the text";

class ClipboardService {
 public:
  virtual ~ClipboardService() = default;
  // Makes the text what the desktop's clipboard holds; on the event-loop thread. Fails when
  // the system refused it.
  virtual Result<void> write_text(std::string_view text) = 0;
};

}  // namespace orvane
