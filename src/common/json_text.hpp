// Writing JSON text directly, for answers too large to build as a value tree first. The
// output is byte for byte what Boost.JSON's serializer writes for the same value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

// Appends text as a JSON string: quoted, with '"' and '\' escaped, the control characters
// below 0x20 as \b \t \n \f \r or \u00xx, every other byte (UTF-8 included) as it is.
void append_json_string(std::string& out, std::string_view text);

// The most bytes append_json_string can add for a text of this many bytes.
constexpr std::size_t json_string_bound(std::size_t bytes) { return bytes * 6 + 2; }

void append_json_number(std::string& out, std::uint64_t number);

// The same texts written into memory sized for them beforehand, for writers that fill parts of
// one buffer at once: the exact size first, then the writing, which answers the end.
std::size_t json_string_size(std::string_view text);
char* write_json_string(char* out, std::string_view text);
std::size_t json_number_size(std::uint64_t number);
char* write_json_number(char* out, std::uint64_t number);

}  // namespace orvane
