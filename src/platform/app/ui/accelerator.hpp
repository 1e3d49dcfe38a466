// Key combinations in their text form ("CmdOrCtrl+Shift+1", "Ctrl+Alt+N"), as menu items and
// global shortcuts name them: modifier names and one key joined by "+". The parts are read
// without regard to case and with spaces around them ignored.
//
// Design note: a key is kept as its position name ("KeyN", "Digit1", "Comma"), not as the
// character it types, so "Ctrl+Shift+1" means the key that carries 1 whatever Shift makes
// of it. Backends turn the position name into their own key codes.
#pragma once

#include <string>
#include <string_view>

#include "common/result.hpp"

namespace orvane {

inline constexpr const char* kAcceleratorEmptyPartPattern = "`{}` has an empty part";
inline constexpr const char* kAcceleratorUnknownKeyPattern = "`{}` names a key that does not exist";
inline constexpr const char* kAcceleratorNoKeyPattern = "`{}` names no key";
inline constexpr const char* kAcceleratorTwoKeysPattern = "`{}` names more than one key";

struct Accelerator {
  bool ctrl = false;  // "Ctrl", "Control" and, on this platform, "CmdOrCtrl"
  bool alt = false;   // "Alt", "Option"
  bool shift = false;
  bool super = false;  // "Super", "Cmd", "Command", "Meta"
  std::string key;     // position name: "KeyA".."KeyZ", "Digit0".."Digit9", "F1".."F24", ...

  bool operator==(const Accelerator&) const = default;
};

Result<Accelerator> parse_accelerator(std::string_view text);

// The combination written back in one canonical form: "Ctrl+Shift+Digit1".
std::string canonical_text(const Accelerator& accelerator);

// The X keysym name of the key ("n", "1", "comma", "F5", "Page_Up"), which backends on X-like
// systems turn into key codes; "" for a key that has none.
std::string_view keysym_name(std::string_view key);

}  // namespace orvane
