// System-wide key combinations: registered with a handler, they fire even when no window of
// the application has the focus.
//
// Design note: the bookkeeping is here, the key grab in each backend's hooks. One
// combination is registered at most once, whatever text named it: were "Ctrl+Alt+N" and
// "ctrl+alt+n" both accepted, releasing one would drop the grab the other still relies on.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "common/result.hpp"
#include "platform/app/ui/accelerator.hpp"

namespace orvane {

enum class ShortcutState { pressed, released };
using ShortcutHandler = std::function<void(ShortcutState state)>;

inline constexpr const char* kShortcutRegisteredPattern = "`{}` is registered already";
inline constexpr const char* kShortcutNotRegisteredPattern = "`{}` is not registered";

// All on the event-loop thread.
class GlobalShortcuts {
 public:
  virtual ~GlobalShortcuts() = default;

  // Grabs the combination for handler. Fails, grabbing nothing, when the combination is
  // registered already or the system refuses it (another program holds it).
  Result<void> register_shortcut(const Accelerator& accelerator, ShortcutHandler handler);
  // Releases a registered combination.
  Result<void> unregister_shortcut(const Accelerator& accelerator);
  bool is_registered(const Accelerator& accelerator) const;

 protected:
  virtual Result<void> grab(const Accelerator& accelerator) = 0;
  virtual Result<void> ungrab(const Accelerator& accelerator) = 0;
  // For the backend when a grabbed combination is pressed or released.
  void deliver(const Accelerator& accelerator, ShortcutState state);

 private:
  std::map<std::string, ShortcutHandler> handlers_;  // by canonical text
};

}  // namespace orvane
