/*
 * Keeps grabbed combinations in a set keyed by canonical text, so two spellings of the same
 * accelerator match. refuse and press parse the test's text, and an unparsable refusal is stored
 * exactly as written. grab and ungrab, called through the GlobalShortcuts base, log each attempt
 * in order.
 */
#include "platform/fake/fake_global_shortcuts.hpp"

namespace orvane::fake {

void FakeGlobalShortcuts::refuse(const std::string& accelerator_text) {
  auto parsed = parse_accelerator(accelerator_text);
  refused_.insert(parsed ? canonical_text(*parsed) : accelerator_text);
}

bool FakeGlobalShortcuts::press(const std::string& accelerator_text, ShortcutState state) {
  auto parsed = parse_accelerator(accelerator_text);
  if (!parsed || !grabbed_.contains(canonical_text(*parsed))) return false;
  deliver(*parsed, state);
  return true;
}

Result<void> FakeGlobalShortcuts::grab(const Accelerator& accelerator) {
  const std::string text = canonical_text(accelerator);
  if (refused_.contains(text)) {
    log_.push_back("refused " + text);
    return fail(kFakeShortcutTakenText);
  }
  grabbed_.insert(text);
  log_.push_back("grab " + text);
  return {};
}

Result<void> FakeGlobalShortcuts::ungrab(const Accelerator& accelerator) {
  const std::string text = canonical_text(accelerator);
  // The failure is spent on a single release, and the combination stays grabbed.
  if (fail_ungrab_) {
    fail_ungrab_ = false;
    log_.push_back("ungrab failed " + text);
    return fail(kFakeUngrabFailedText);
  }
  grabbed_.erase(text);
  log_.push_back("ungrab " + text);
  return {};
}

}  // namespace orvane::fake
