/*
 * Parses "+"-joined accelerator text into an Accelerator, writes an Accelerator back as canonical
 * text, and maps its stored key name to an X keysym name. Parsing splits the text, trims each part
 * and tries it first as a modifier and then as a key. A key is looked up among letters, digits,
 * the function-key list and the named-key table. The same function-key list and named-key table
 * serve keysym_name, so a key name that parse_accelerator stores always has a keysym there.
 */
#include "platform/app/ui/accelerator.hpp"

#include <array>
#include <optional>

#include "platform/app/ipc/text_pattern.hpp"

namespace orvane {

namespace {

// One row per named key: position is what parsing stores in Accelerator::key, keysym is what
// keysym_name returns for it, and the aliases are further spellings accepted only when parsing,
// with empty slots skipped.
struct NamedKey {
  std::string_view position;  // the canonical name
  std::string_view keysym;
  std::string_view aliases[2];  // further names a text may use ("" for none)
};

// Keys that are neither letters, digits nor function keys.
constexpr NamedKey kNamedKeys[] = {
    {"Comma", "comma", {",", ""}},
    {"Period", "period", {".", ""}},
    {"Slash", "slash", {"/", ""}},
    {"Backslash", "backslash", {"\\", ""}},
    {"BracketLeft", "bracketleft", {"[", ""}},
    {"BracketRight", "bracketright", {"]", ""}},
    {"Semicolon", "semicolon", {";", ""}},
    {"Quote", "apostrophe", {"'", ""}},
    {"Backquote", "grave", {"`", ""}},
    {"Minus", "minus", {"-", ""}},
    {"Equal", "equal", {"=", ""}},
    {"Space", "space", {" ", ""}},
    {"Enter", "Return", {"Return", ""}},
    {"Tab", "Tab", {"", ""}},
    {"Escape", "Escape", {"Esc", ""}},
    {"Backspace", "BackSpace", {"", ""}},
    {"Delete", "Delete", {"Del", ""}},
    {"Insert", "Insert", {"", ""}},
    {"Home", "Home", {"", ""}},
    {"End", "End", {"", ""}},
    {"PageUp", "Page_Up", {"", ""}},
    {"PageDown", "Page_Down", {"", ""}},
    {"ArrowUp", "Up", {"Up", ""}},
    {"ArrowDown", "Down", {"Down", ""}},
    {"ArrowLeft", "Left", {"Left", ""}},
    {"ArrowRight", "Right", {"Right", ""}},
    {"PrintScreen", "Print", {"", ""}},
};

// keysym_name returns one-character slices of these constants, so its result points into static
// storage and stays valid after the call; "KeyC" gives index 2, "c".
constexpr std::string_view kLetterKeysyms = "abcdefghijklmnopqrstuvwxyz";
constexpr std::string_view kDigitKeysyms = "0123456789";
// Shared by parsing and keysym_name; each name is both the position name and the keysym, so "f5"
// parses to "F5" and "F5" maps to "F5".
constexpr std::array<std::string_view, 24> kFunctionKeys = {
    "F1",  "F2",  "F3",  "F4",  "F5",  "F6",  "F7",  "F8",  "F9",  "F10", "F11", "F12",
    "F13", "F14", "F15", "F16", "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24"};

// ASCII-only: bytes outside A-Z pass unchanged, so name comparisons ignore case only for Latin
// letters.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Case-insensitive equality; the length check first lets the loop index both views safely.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Spaces around a part are ignored; a part that is only a space names the space bar.
std::string_view trimmed(std::string_view part) {
  // Checked before trimming, which would shrink " " to an empty part that parse_accelerator
  // rejects; "Ctrl+ " names Space, while "Ctrl+  " with two spaces trims to empty and fails.
  if (part == " ") return part;
  while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
  while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
  return part;
}

// Returns the position name, or nullopt for an unknown name, trying letters, digits, function keys
// and the named-key table in that order: "n" and "keyn" give "KeyN", "1" and "digit1" give
// "Digit1", "f5" gives "F5", "," gives "Comma", "return" gives "Enter". "Key1" matches none of
// them and yields nullopt.
std::optional<std::string> key_position(std::string_view name) {
  if (name.size() == 1 || (name.size() == 4 && same_name(name.substr(0, 3), "key"))) {
    const char letter = lower(name.back());
    if (letter >= 'a' && letter <= 'z' && (name.size() == 1 || name.size() == 4)) {
      return std::string("Key") + static_cast<char>(letter - 'a' + 'A');
    }
  }
  // A single character that is not a letter lands here; "1" becomes "Digit1", while "," goes on to
  // the alias table.
  if (name.size() == 1 || (name.size() == 6 && same_name(name.substr(0, 5), "digit"))) {
    const char digit = name.back();
    if (digit >= '0' && digit <= '9') return std::string("Digit") + digit;
  }
  for (const auto function : kFunctionKeys) {
    if (same_name(name, function)) return std::string(function);
  }
  // The position name itself matches too, so canonical text such as "Ctrl+Digit1" parses back to
  // the same Accelerator.
  for (const auto& named : kNamedKeys) {
    if (same_name(name, named.position)) return std::string(named.position);
    for (const auto alias : named.aliases) {
      if (!alias.empty() && same_name(name, alias)) return std::string(named.position);
    }
  }
  return std::nullopt;
}

// True when the part was a modifier, which is then set.
bool apply_modifier(std::string_view name, Accelerator& accelerator) {
  // Control stands in for the command key here, as it does wherever there is no such key.
  for (const auto ctrl :
       {"ctrl", "control", "cmdorctrl", "cmdorcontrol", "commandorcontrol", "commandorctrl"}) {
    // The assignment yields true, which is the return value; a repeated modifier just sets the
    // flag again, so "Ctrl+Ctrl+A" equals "Ctrl+A".
    if (same_name(name, ctrl)) return accelerator.ctrl = true;
  }
  for (const auto alt : {"alt", "option"}) {
    if (same_name(name, alt)) return accelerator.alt = true;
  }
  if (same_name(name, "shift")) return accelerator.shift = true;
  for (const auto super : {"super", "cmd", "command", "meta"}) {
    if (same_name(name, super)) return accelerator.super = true;
  }
  return false;
}

}  // namespace

// Splits at every '+', so "+" itself can never be a key: "Ctrl++" has an empty part. Modifiers are
// tried before keys. Every error message has the whole input text filled into its pattern.
// Example: "CmdOrCtrl+Shift+1" sets ctrl and shift and stores key "Digit1".
Result<Accelerator> parse_accelerator(std::string_view text) {
  Accelerator accelerator;
  bool has_key = false;
  std::size_t start = 0;
  while (true) {
    const std::size_t plus = text.find('+', start);
    const std::size_t end = plus == std::string_view::npos ? text.size() : plus;
    const std::string_view part = trimmed(text.substr(start, end - start));
    // Covers "", "Ctrl+", "+A" and "Ctrl++A".
    if (part.empty()) return fail(fill_placeholder(kAcceleratorEmptyPartPattern, text));
    if (!apply_modifier(part, accelerator)) {
      auto position = key_position(part);
      if (!position) return fail(fill_placeholder(kAcceleratorUnknownKeyPattern, text));
      // The lookup comes first, so "A+Foo" reports the unknown key rather than two keys.
      if (has_key) return fail(fill_placeholder(kAcceleratorTwoKeysPattern, text));
      accelerator.key = std::move(*position);
      has_key = true;
    }
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  // Only modifiers, as in "Ctrl+Shift".
  if (!has_key) return fail(fill_placeholder(kAcceleratorNoKeyPattern, text));
  return accelerator;
}

// Modifiers always come out in the order Ctrl, Alt, Shift, Super, whatever order the input used,
// so "shift+cmdorctrl+1" and "Ctrl+Shift+Digit1" give the same text; GlobalShortcuts relies on
// this as its map key.
std::string canonical_text(const Accelerator& accelerator) {
  std::string text;
  if (accelerator.ctrl) text += "Ctrl+";
  if (accelerator.alt) text += "Alt+";
  if (accelerator.shift) text += "Shift+";
  if (accelerator.super) text += "Super+";
  return text + accelerator.key;
}

// Exact, case-sensitive match against the position names parsing produces: "KeyN" gives "n",
// "Digit1" gives "1", "PageUp" gives "Page_Up".
std::string_view keysym_name(std::string_view key) {
  if (key.size() == 4 && key.starts_with("Key") && key[3] >= 'A' && key[3] <= 'Z') {
    return kLetterKeysyms.substr(static_cast<std::size_t>(key[3] - 'A'), 1);
  }
  if (key.size() == 6 && key.starts_with("Digit") && key[5] >= '0' && key[5] <= '9') {
    return kDigitKeysyms.substr(static_cast<std::size_t>(key[5] - '0'), 1);
  }
  for (const auto function : kFunctionKeys) {
    if (key == function) return function;
  }
  for (const auto& named : kNamedKeys) {
    if (key == named.position) return named.keysym;
  }
  // Reached only for a key name that parsing would not have stored.
  return {};
}

}  // namespace orvane
