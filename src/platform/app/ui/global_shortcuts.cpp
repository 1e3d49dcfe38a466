/*
 * Keeps a map from canonical accelerator text to handler, changing it only after the backend's
 * grab or ungrab succeeds. Key events from the backend are routed to the handler registered for
 * the combination.
 */
#include "platform/app/ui/global_shortcuts.hpp"

#include "platform/app/ipc/text_pattern.hpp"

namespace orvane {

Result<void> GlobalShortcuts::register_shortcut(const Accelerator& accelerator,
                                                ShortcutHandler handler) {
  // Keyed by canonical text, so "Ctrl+Alt+N" and "ctrl+alt+n" collide here.
  const std::string key = canonical_text(accelerator);
  if (handlers_.contains(key)) return fail(fill_placeholder(kShortcutRegisteredPattern, key));
  // Grab before inserting, so a refused grab leaves no entry; the backend's failure is returned as
  // it is.
  auto grabbed = grab(accelerator);
  if (!grabbed) return grabbed;
  handlers_.emplace(key, std::move(handler));
  return {};
}

Result<void> GlobalShortcuts::unregister_shortcut(const Accelerator& accelerator) {
  const std::string key = canonical_text(accelerator);
  auto found = handlers_.find(key);
  if (found == handlers_.end()) return fail(fill_placeholder(kShortcutNotRegisteredPattern, key));
  // Ungrab first; if the backend fails, the entry stays and the combination still counts as
  // registered.
  auto released = ungrab(accelerator);
  if (!released) return released;
  handlers_.erase(found);
  return {};
}

bool GlobalShortcuts::is_registered(const Accelerator& accelerator) const {
  return handlers_.contains(canonical_text(accelerator));
}

void GlobalShortcuts::deliver(const Accelerator& accelerator, ShortcutState state) {
  auto found = handlers_.find(canonical_text(accelerator));
  // Events for combinations with no entry are dropped silently.
  if (found == handlers_.end()) return;
  // A copy: the handler may replace the registration it was called for.
  ShortcutHandler handler = found->second;
  handler(state);
}

}  // namespace orvane
