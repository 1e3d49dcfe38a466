/*
 * Grabs system-wide key combinations through keybinder. Each accelerator becomes keybinder's
 * modifier-tagged text, and one heap Binding is kept per grabbed text so the press callback can
 * find its owner and accelerator. The constructor decides once whether grabs work at all, grab and
 * ungrab override the base's hooks, and presses come back through on_key, which hands them to the
 * base's deliver as presses.
 */
#include "platform/gtk/gtk_shortcuts.hpp"

#include <gtk/gtk.h>
#include <keybinder.h>

#include <cstdio>

namespace orvane::gtk {

KeybinderShortcuts::KeybinderShortcuts() {
  supported_ = keybinder_supported();
  if (supported_) keybinder_init();
}

std::string KeybinderShortcuts::keystring(const Accelerator& accelerator) {
  std::string text;
  if (accelerator.ctrl) text += "<Control>";
  if (accelerator.alt) text += "<Alt>";
  if (accelerator.shift) text += "<Shift>";
  if (accelerator.super) text += "<Super>";
  // Modifiers always come in the order Control, Alt, Shift, Super, so grab and ungrab build the
  // same map key for one accelerator: ctrl plus shift on a key named n gives "<Control><Shift>n".
  return text + std::string(keysym_name(accelerator.key));
}

Result<void> KeybinderShortcuts::grab(const Accelerator& accelerator) {
  if (!supported_) {
    // The missing support is printed on stderr only for the first refused grab, but every call
    // still fails.
    static bool told = false;
    if (!told) std::fprintf(stderr, "%s\n", kNoGlobalGrabText);
    told = true;
    return fail(kNoGlobalGrabText);
  }
  const std::string name(keysym_name(accelerator.key));
  if (name.empty() || gdk_keyval_from_name(name.c_str()) == GDK_KEY_VoidSymbol) {
    return fail(kNoKeyCodeText);
  }
  const std::string key = keystring(accelerator);
  // The Binding is heap-allocated so that its address, handed to keybinder as callback data, stays
  // fixed while the map holds it.
  auto binding = std::make_unique<Binding>(Binding{this, accelerator});
  // Fails when the X server refuses the grab, as it does for a combination another
  // program holds.
  if (!keybinder_bind(key.c_str(), &KeybinderShortcuts::on_key, binding.get())) {
    return fail(kShortcutTakenText);
  }
  bindings_[key] = std::move(binding);
  return {};
}

Result<void> KeybinderShortcuts::ungrab(const Accelerator& accelerator) {
  const std::string key = keystring(accelerator);
  keybinder_unbind(key.c_str(), &KeybinderShortcuts::on_key);
  bindings_.erase(key);
  return {};
}

void KeybinderShortcuts::on_key(const char*, void* data) {
  auto* binding = static_cast<Binding*>(data);
  // The handler may release this very binding: deliver works on copies.
  const Accelerator accelerator = binding->accelerator;
  binding->owner->deliver(accelerator, ShortcutState::pressed);
}

}  // namespace orvane::gtk
