// Unicode lower-casing as search compares texts: each character to its full lower-case mapping
// (no language tailoring), a capital sigma at the end of a word to the final form.
//
// Design note: lower-casing is local to each character except for the capital sigma, whose
// form depends on the letters around it. So a text without a capital sigma is lowered one
// character at a time, ASCII runs eight bytes at a time and other characters through ICU's
// per-character mapping; a text that holds a capital sigma goes to ICU whole, which judges the
// context exactly as its string lower-casing does. Either way the bytes are those of ICU's
// string lower-casing of the whole text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane::vault {

// How many bytes at the start are below 0x80; whether all of them are.
std::size_t ascii_prefix_length(std::string_view text);
bool is_ascii(std::string_view text);

// The lower-cased text, into out (cleared first, its storage reused). Each ill-formed part of
// text becomes U+FFFD, so a title cut from a text not yet validated can be lowered too.
void lowercase_into(std::string_view text, std::string& out);
std::string lowercase(std::string_view text);

// ASCII letters only, byte for byte: the lower-casing of a text that is all ASCII.
void ascii_lowercase_into(std::string_view text, std::string& out);

}  // namespace orvane::vault
