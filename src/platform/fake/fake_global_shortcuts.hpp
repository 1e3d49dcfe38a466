// The global-shortcut facility of the fake application: grabs are kept in a set, a test can
// make the system refuse a combination or a release, and presses a combination itself.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/app/ui/global_shortcuts.hpp"

namespace orvane::fake {

inline constexpr const char* kFakeShortcutTakenText = "another program holds this combination";
inline constexpr const char* kFakeUngrabFailedText = "the system did not release the combination";

class FakeGlobalShortcuts : public GlobalShortcuts {
 public:
  // Combinations (canonical text, as canonical_text gives) the system refuses to grab.
  void refuse(const std::string& accelerator_text);
  // The next release fails.
  void fail_next_ungrab() { fail_ungrab_ = true; }

  // Presses (or releases) the combination as a user would; false when nothing holds it.
  bool press(const std::string& accelerator_text, ShortcutState state = ShortcutState::pressed);

  // Canonical texts grabbed now.
  std::set<std::string> grabbed() const { return grabbed_; }
  // "grab Ctrl+Alt+KeyN", "ungrab ...", "refused ...", in order.
  const std::vector<std::string>& log() const { return log_; }

 protected:
  Result<void> grab(const Accelerator& accelerator) override;
  Result<void> ungrab(const Accelerator& accelerator) override;

 private:
  std::set<std::string> refused_;
  std::set<std::string> grabbed_;
  std::vector<std::string> log_;
  bool fail_ungrab_ = false;
};

}  // namespace orvane::fake
