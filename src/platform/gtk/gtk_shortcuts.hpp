// System-wide shortcuts on GTK: key grabs on the X11 root window through libkeybinder-3.0.
//
// Design note: Wayland has no global key grab, so there every registration is refused with
// kNoGlobalGrabText and the rest of the application works as usual. Keybinder reports
// presses only; a release is never delivered, and nothing acts on one.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/app/ui/global_shortcuts.hpp"

namespace orvane::gtk {

inline constexpr const char* kNoGlobalGrabText =
    "global shortcuts need an X11 session: Wayland lets no program grab a key for the whole "
    "desktop";
inline constexpr const char* kShortcutTakenText = "the key combination is taken by another program";
inline constexpr const char* kNoKeyCodeText = "the key is not on this keyboard";

class KeybinderShortcuts : public GlobalShortcuts {
 public:
  KeybinderShortcuts();

  // Keybinder's text of a combination: "<Control><Alt>n".
  static std::string keystring(const Accelerator& accelerator);

 protected:
  Result<void> grab(const Accelerator& accelerator) override;
  Result<void> ungrab(const Accelerator& accelerator) override;

 private:
  struct Binding {
    KeybinderShortcuts* owner;
    Accelerator accelerator;
  };
  static void on_key(const char* keystring, void* binding);
  bool supported_ = false;
  // By keystring; a binding lives until its combination is released.
  std::map<std::string, std::unique_ptr<Binding>> bindings_;
};

}  // namespace orvane::gtk
