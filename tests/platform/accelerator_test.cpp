/*
 * Tests parsing of accelerator text into modifiers and one key, the canonical spelling and keysym
 * name of each key, and the fake global shortcut registry. parsed() folds success or failure into
 * one comparable string, either the canonical text or "error:" followed by the message. The
 * registry tests show that two texts naming the same combination share one entry, and that a
 * refused grab or a failed release leaves registration as it was.
 */
#include "platform/app/ui/accelerator.hpp"

#include <gtest/gtest.h>

#include "platform/app/ui/global_shortcuts.hpp"
#include "platform/fake/fake_global_shortcuts.hpp"

namespace orvane {
namespace {

// One string per outcome lets each table row hold a single expected value for both success and
// failure.
std::string parsed(std::string_view text) {
  auto accelerator = parse_accelerator(text);
  return accelerator ? canonical_text(*accelerator) : "error:" + accelerator.message();
}

TEST(Accelerator, ReadsModifiersAndOneKeyWithoutRegardToCase) {
  // Modifiers come out in one fixed order whatever order the input used, aliases collapse to one
  // name, letters become KeyX, digits DigitN, punctuation and arrows get named codes, and spaces
  // around parts are dropped.
  const std::pair<const char*, const char*> cases[] = {
      {"Ctrl+Alt+N", "Ctrl+Alt+KeyN"},
      {"ctrl+alt+n", "Ctrl+Alt+KeyN"},
      {"CmdOrCtrl+Shift+1", "Ctrl+Shift+Digit1"},
      {"CommandOrControl+0", "Ctrl+Digit0"},
      {"Control+KeyN", "Ctrl+KeyN"},
      {"Shift+Ctrl+Digit7", "Ctrl+Shift+Digit7"},  // order of modifiers does not matter
      {"Option+Cmd+F12", "Alt+Super+F12"},
      {"Super+Space", "Super+Space"},
      {" Ctrl + Alt + N ", "Ctrl+Alt+KeyN"},
      {"CmdOrCtrl+,", "Ctrl+Comma"},
      {"CmdOrCtrl+Shift+.", "Ctrl+Shift+Period"},
      {"CmdOrCtrl+[", "Ctrl+BracketLeft"},
      {"CmdOrCtrl+]", "Ctrl+BracketRight"},
      {"CmdOrCtrl+\\", "Ctrl+Backslash"},
      {"CmdOrCtrl+/", "Ctrl+Slash"},
      {"Alt+Esc", "Alt+Escape"},
      {"Ctrl+Up", "Ctrl+ArrowUp"},
      {"F13", "F13"},  // a key alone
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parsed(text), expected);
  }
}

TEST(Accelerator, RefusesTextThatNamesNoSingleKnownKey) {
  // An empty part is reported before anything else, so an empty text, a trailing plus and a
  // doubled plus all give that message; unknown names include F25, Key1 and a non-ASCII letter.
  const std::pair<const char*, const char*> cases[] = {
      {"", "error:`` has an empty part"},
      {"Ctrl+", "error:`Ctrl+` has an empty part"},
      {"Ctrl++N", "error:`Ctrl++N` has an empty part"},
      {"Ctrl+Alt", "error:`Ctrl+Alt` names no key"},
      {"Ctrl+N+M", "error:`Ctrl+N+M` names more than one key"},
      {"Ctrl+Hyper+N", "error:`Ctrl+Hyper+N` names a key that does not exist"},
      {"Ctrl+F25", "error:`Ctrl+F25` names a key that does not exist"},
      {"Ctrl+Key1", "error:`Ctrl+Key1` names a key that does not exist"},
      {"Ctrl+é", "error:`Ctrl+é` names a key that does not exist"},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parsed(text), expected);
  }
  // A NUL inside the text is part of the key's name, not its end.
  EXPECT_EQ(parsed(std::string_view("Ctrl+N\0", 7)).substr(0, 6), "error:");
}

TEST(Accelerator, EveryKeyHasAKeysymName) {
  // Every key the parser accepts in this list must also map to a nonempty keysym name.
  for (const char* text :
       {"A",        "z",   "0",      "9",         "F1",     "F24",        ",",    ".",   "/",
        "\\",       "[",   "]",      ";",         "'",      "`",          "-",    "=",   "Space",
        "Enter",    "Tab", "Escape", "Backspace", "Delete", "Insert",     "Home", "End", "PageUp",
        "PageDown", "Up",  "Down",   "Left",      "Right",  "PrintScreen"}) {
    SCOPED_TRACE(text);
    auto accelerator = parse_accelerator(text);
    ASSERT_TRUE(accelerator);
    EXPECT_FALSE(keysym_name(accelerator->key).empty());
  }
  EXPECT_EQ(keysym_name("KeyN"), "n");
  EXPECT_EQ(keysym_name("Digit1"), "1");
  EXPECT_EQ(keysym_name("Comma"), "comma");
  EXPECT_EQ(keysym_name("PageUp"), "Page_Up");
  // An unknown code gives an empty name rather than an error.
  EXPECT_EQ(keysym_name("NoSuchKey"), "");
}

TEST(GlobalShortcuts, OneCombinationIsRegisteredOnceWhateverTextNamedIt) {
  fake::FakeGlobalShortcuts shortcuts;
  int presses = 0;
  auto first = parse_accelerator("Ctrl+Alt+N");
  auto second = parse_accelerator("alt+control+n");
  ASSERT_TRUE(first && second);
  // The second text names the same combination, so its registration is refused with the canonical
  // text and its callback is never kept; one press adds 1, not 100.
  ASSERT_TRUE(shortcuts.register_shortcut(*first, [&](ShortcutState) { ++presses; }));
  auto again = shortcuts.register_shortcut(*second, [&](ShortcutState) { presses += 100; });
  EXPECT_EQ(again.message(), "`Ctrl+Alt+KeyN` is registered already");
  EXPECT_TRUE(shortcuts.press("Ctrl+Alt+N"));
  EXPECT_EQ(presses, 1);

  // Releasing through the second text removes the first registration, since both resolve to the
  // same canonical key; the log holds exactly one grab and one ungrab.
  ASSERT_TRUE(shortcuts.unregister_shortcut(*second));
  EXPECT_FALSE(shortcuts.is_registered(*first));
  EXPECT_FALSE(shortcuts.press("Ctrl+Alt+N"));
  EXPECT_EQ(shortcuts.unregister_shortcut(*first).message(), "`Ctrl+Alt+KeyN` is not registered");
  EXPECT_EQ(shortcuts.log(),
            (std::vector<std::string>{"grab Ctrl+Alt+KeyN", "ungrab Ctrl+Alt+KeyN"}));
}

TEST(GlobalShortcuts, ARefusedGrabOrReleaseChangesNothing) {
  fake::FakeGlobalShortcuts shortcuts;
  // refuse makes the fake decline grabbing that combination, and the refused registration must
  // leave it unregistered.
  shortcuts.refuse("Ctrl+Alt+K");
  auto taken = parse_accelerator("Ctrl+Alt+K");
  auto free = parse_accelerator("Ctrl+Alt+J");
  ASSERT_TRUE(taken && free);
  EXPECT_EQ(shortcuts.register_shortcut(*taken, {}).message(), fake::kFakeShortcutTakenText);
  EXPECT_FALSE(shortcuts.is_registered(*taken));

  ASSERT_TRUE(shortcuts.register_shortcut(*free, [](ShortcutState) {}));
  // Only the next release fails; afterwards the shortcut is still registered and its combination
  // still grabbed.
  shortcuts.fail_next_ungrab();
  EXPECT_EQ(shortcuts.unregister_shortcut(*free).message(), fake::kFakeUngrabFailedText);
  EXPECT_TRUE(shortcuts.is_registered(*free));
  EXPECT_EQ(shortcuts.grabbed(), (std::set<std::string>{"Ctrl+Alt+KeyJ"}));
}

}  // namespace
}  // namespace orvane
