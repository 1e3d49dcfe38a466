// Content types from signatures and from extensions.
#include "config/content_type.hpp"

#include <gtest/gtest.h>

namespace orvane::config {
namespace {

// Views the string's bytes without copying them, so the string must outlive the span; the test
// cases hold literals, which do.
std::span<const std::uint8_t> bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Extensions are matched regardless of case. A path with no dot, or one ending in .bin, gives
// application/octet-stream. An extension missing from the table, such as bcmap, webmanifest or the
// gz of a.tar.gz, falls back to text/html. A dot that appears only in a folder name gets text/html
// too.
TEST(ContentType, ExtensionTable) {
  struct Case {
    const char* path;
    const char* type;
  };
  const Case cases[] = {
      {"a.bin", "application/octet-stream"},
      {"a.css", "text/css"},
      {"a.less", "text/css"},
      {"a.sass", "text/css"},
      {"a.styl", "text/css"},
      {"a.csv", "text/csv"},
      {"a.html", "text/html"},
      {"a.ico", "image/vnd.microsoft.icon"},
      {"a.js", "text/javascript"},
      {"a.mjs", "text/javascript"},
      {"a.json", "application/json"},
      {"a.jsonld", "application/ld+json"},
      {"a.mp4", "video/mp4"},
      {"a.rtf", "application/rtf"},
      {"a.svg", "image/svg+xml"},
      {"a.txt", "text/plain"},
      {"A.JS", "text/javascript"},
      {"a.bcmap", "text/html"},
      {"a.webmanifest", "text/html"},
      {"a.tar.gz", "text/html"},
      {"pdfjs/LICENSE", "application/octet-stream"},
      {"", "application/octet-stream"},
      {"dir.v2/file", "text/html"},
  };
  for (const Case& c : cases) EXPECT_EQ(content_type_from_extension(c.path), c.type) << c.path;
}

// Content signatures beat the extension, except that .svg keeps image/svg+xml even when the data
// looks like HTML. HTML detection skips leading whitespace and ignores tag case, but a tag name
// must be followed by a space or >, so <pre> and a bare <html stay plain text. XML without the svg
// extension becomes text/xml, WebP needs the RIFF prefix, and empty data falls back to the
// extension.
TEST(ContentType, SignaturesWinOverTheExtensionExceptForSvg) {
  struct Case {
    const char* path;
    std::string_view data;
    const char* type;
  };
  using namespace std::string_view_literals;
  const Case cases[] = {
      {"x.js", "\x89PNG\r\n\x1a\n...."sv, "image/png"},
      {"x.js", "  \n<!doctype html><html>"sv, "text/html"},
      {"x.txt", "<HTML>"sv, "text/html"},
      {"x.txt", "<p>para"sv, "text/html"},
      {"x.txt", "<!-- c -->"sv, "text/html"},
      {"x.txt", "<pre>"sv, "text/plain"},  // "<P" must be followed by space or ">"
      {"x.txt", "<html"sv, "text/plain"},  // nothing after the opening
      {"x.svg", "<?xml version=\"1.0\"?><svg>"sv, "image/svg+xml"},
      {"x.svg", "<html>"sv, "image/svg+xml"},
      {"feed", "<?xml version=\"1.0\"?>"sv, "text/xml"},
      {"x", "\0asm\1\0\0\0"sv, "application/wasm"},
      {"x", "wOF2...."sv, "application/font-woff"},
      {"x", "\0\1\0\0\0"sv, "application/font-sfnt"},
      {"x", "\0\0\1\0"sv, "image/vnd.microsoft.icon"},
      {"x", "\xff\xd8\xff\xe0"sv, "image/jpeg"},
      {"x", "GIF89a"sv, "image/gif"},
      {"x", "RIFF\0\0\0\0WEBPVP8 "sv, "image/webp"},
      {"x", "XXXX\0\0\0\0WEBPVP8 "sv, "application/octet-stream"},
      {"x", "%PDF-1.7"sv, "application/pdf"},
      {"x.css", "body{}"sv, "text/css"},
      {"x.json", "{\"a\":1}"sv, "application/json"},
      {"x.js", ""sv, "text/javascript"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(page_content_type(c.path, bytes(c.data)), c.type) << c.path << " " << c.data;
}

}  // namespace
}  // namespace orvane::config
