/*
 * Picks a content type for served bytes. sniff_content_type tries the fixed signature table in
 * order, then the MP4 box check, then the HTML and XML tag openings. page_content_type falls back
 * to the path's extension when nothing matches or when the path ends in ".svg". Every check reads
 * only the leading bytes and returns a static string.
 */
#include "config/content_type.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace orvane::config {

namespace {

using ByteView = std::span<const std::uint8_t>;

// Checks that enough bytes exist, then compares each magic char converted to uint8_t, so bytes
// above 127, which are negative as plain chars on many platforms, still compare equal.
bool has_at(ByteView bytes, std::size_t offset, std::string_view magic) {
  if (bytes.size() < offset + magic.size()) return false;
  return std::equal(magic.begin(), magic.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                    [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
}

// Needs "ftyp" at offset 4 and one of the listed brands at offset 8; with fewer than 12 bytes,
// has_at fails and the answer is false.
bool is_mp4(ByteView bytes) {
  if (!has_at(bytes, 4, "ftyp")) return false;
  for (std::string_view brand : {"isom", "iso2", "mp41", "mp42", "avc1", "dash", "M4V "})
    if (has_at(bytes, 8, brand)) return true;
  return false;
}

// Fixed signatures at fixed offsets, the formats a static web export ships.
struct Signature {
  std::string_view magic;
  std::size_t offset;
  std::string_view type;
};

using namespace std::string_view_literals;
// Tried in table order, and the first match wins. Entries at offset 8 count only when "RIFF" also
// sits at offset 0, a rule sniff_content_type ties to the offset value itself, so any new offset-8
// signature gets that check too.
constexpr std::array kSignatures = {
    Signature{"\x89PNG\r\n\x1a\n"sv, 0, "image/png"},
    Signature{"\xff\xd8\xff"sv, 0, "image/jpeg"},
    Signature{"GIF87a"sv, 0, "image/gif"},
    Signature{"GIF89a"sv, 0, "image/gif"},
    Signature{"WEBP"sv, 8, "image/webp"},  // after "RIFF" and a length, checked below
    Signature{"ftypavif"sv, 4, "image/avif"},
    Signature{"\x00\x00\x01\x00"sv, 0, "image/vnd.microsoft.icon"},
    Signature{"\x00"
              "asm"sv,
              0, "application/wasm"},
    Signature{"wOFF"sv, 0, "application/font-woff"},
    Signature{"wOF2"sv, 0, "application/font-woff"},
    Signature{"\x00\x01\x00\x00\x00"sv, 0, "application/font-sfnt"},
    Signature{"OTTO"sv, 0, "application/font-sfnt"},
    Signature{"%PDF"sv, 0, "application/pdf"},
    Signature{"PK\x03\x04"sv, 0, "application/zip"},
    Signature{"\x1f\x8b\x08"sv, 0, "application/gzip"},
    Signature{"\x1a\x45\xdf\xa3"sv, 0, "video/webm"},
    Signature{"OggS"sv, 0, "audio/ogg"},
    Signature{"ID3"sv, 0, "audio/mpeg"},
    Signature{"WAVE"sv, 8, "audio/x-wav"},  // after "RIFF" and a length, checked below
};

bool is_markup_space(std::uint8_t byte) {
  return byte == 0x09 || byte == 0x0a || byte == 0x0c || byte == 0x0d || byte == 0x20;
}

// Uppercases each byte before comparing, so patterns must be written in upper case; characters
// that are not letters, as in "<!--", compare unchanged.
bool starts_with_ignoring_case(ByteView bytes, std::string_view pattern) {
  if (bytes.size() < pattern.size()) return false;
  for (std::size_t i = 0; i < pattern.size(); ++i)
    if (std::toupper(bytes[i]) != static_cast<unsigned char>(pattern[i])) return false;
  return true;
}

// The tag openings by which a browser recognises an HTML document: optional leading white
// space, then one of these, then a space or ">".
std::optional<std::string_view> sniff_markup(ByteView bytes) {
  std::size_t start = 0;
  while (start < bytes.size() && is_markup_space(bytes[start])) ++start;
  const ByteView rest = bytes.subspan(start);
  static constexpr std::array<std::string_view, 17> kHtmlOpenings = {"<!DOCTYPE HTML",
                                                                     "<HTML",
                                                                     "<HEAD",
                                                                     "<SCRIPT",
                                                                     "<IFRAME",
                                                                     "<H1",
                                                                     "<DIV",
                                                                     "<FONT",
                                                                     "<TABLE",
                                                                     "<A",
                                                                     "<STYLE",
                                                                     "<TITLE",
                                                                     "<B",
                                                                     "<BODY",
                                                                     "<BR",
                                                                     "<P",
                                                                     "<!--"};
  // Each opening must be followed by a space or ">", so the order does not matter: "<br>" fails
  // "<B" because 'r' follows it, then matches "<BR". Input that ends right after an opening, such
  // as "<html", matches nothing.
  for (std::string_view opening : kHtmlOpenings) {
    if (!starts_with_ignoring_case(rest, opening)) continue;
    if (rest.size() > opening.size() &&
        (rest[opening.size()] == ' ' || rest[opening.size()] == '>'))
      return "text/html";
  }
  // XML needs white space after "<?xml", and ">" is not enough; "<?xml version" gives text/xml.
  if (starts_with_ignoring_case(rest, "<?XML") && rest.size() > 5 && is_markup_space(rest[5]))
    return "text/xml";
  return std::nullopt;
}

std::string lowercase(std::string_view text) {
  std::string lower(text);
  // Goes through unsigned char so that bytes above 127 are not passed to tolower as negative
  // values.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

}  // namespace

std::optional<std::string_view> sniff_content_type(std::span<const std::uint8_t> bytes) {
  for (const Signature& signature : kSignatures) {
    if (!has_at(bytes, signature.offset, signature.magic)) continue;
    // "WEBP" or "WAVE" at offset 8 is not enough without the RIFF header in front.
    if (signature.offset == 8 && !has_at(bytes, 0, "RIFF")) continue;
    return signature.type;
  }
  if (is_mp4(bytes)) return "video/mp4";
  return sniff_markup(bytes);
}

// Takes the text after the last "." anywhere in the path, so a dot in a directory counts.
// "v1.2/readme" gives "2/readme", which is not in the table, hence text/html; "Style.CSS" gives
// text/css, and "file." gives an empty extension and text/html.
std::string_view content_type_from_extension(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  const std::string extension = lowercase(path.substr(dot + 1));
  struct Mapping {
    std::string_view extension;
    std::string_view type;
  };
  static constexpr std::array<Mapping, 16> kByExtension = {{
      {"bin", "application/octet-stream"},
      {"css", "text/css"},
      {"less", "text/css"},
      {"sass", "text/css"},
      {"styl", "text/css"},
      {"csv", "text/csv"},
      {"html", "text/html"},
      {"ico", "image/vnd.microsoft.icon"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"json", "application/json"},
      {"jsonld", "application/ld+json"},
      {"mp4", "video/mp4"},
      {"rtf", "application/rtf"},
      {"svg", "image/svg+xml"},
      {"txt", "text/plain"},
  }};
  for (const Mapping& mapping : kByExtension)
    if (mapping.extension == extension) return mapping.type;
  return "text/html";
}

std::string_view page_content_type(std::string_view path, std::span<const std::uint8_t> bytes) {
  // Lowercased so that "logo.SVG" also skips sniffing; an SVG beginning with an XML declaration
  // would otherwise go out as text/xml.
  const bool is_svg = lowercase(path).ends_with(".svg");
  if (!is_svg) {
    auto sniffed = sniff_content_type(bytes);
    if (sniffed) return *sniffed;
  }
  return content_type_from_extension(path);
}

}  // namespace orvane::config
