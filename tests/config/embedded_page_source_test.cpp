// Serving requests from an embedded table: fallbacks, content types and headers.
#include "config/embedded_page_source.hpp"

#include <gtest/gtest.h>

#include "config/asset_table_fixture.hpp"

namespace orvane::config {
namespace {

using testing::build_table;
using testing::text_of_bytes;

constexpr const char* kOrigin = "orvane://localhost";
const std::string kShell = "<!DOCTYPE html><html><body>shell</body></html>";
const std::string kWasm("\0asm\x01\0\0\0", 8);
const std::string kPng("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);

tools::BuiltAssetTable site() {
  return build_table({
      {"/index.html", kShell},
      {"/app/notes.html", "<!DOCTYPE html><p>notes</p>"},
      {"/app/notes.txt", "1:HL[\"/_next/static/css/a.css\",\"style\"]"},
      {"/app/settings.html", "<html><p>settings</p></html>"},
      {"/docs/index.html", "<html><p>docs</p></html>"},
      {"/pdfjs/wasm/openjpeg.wasm", kWasm},
      {"/pdfjs/pdf.worker.min.mjs", "const worker = 1;"},
      {"/pdfjs/LICENSE_OPENJPEG", "Copyright notice"},
      {"/pdfjs/cmaps/Adobe-Japan1-0.bcmap", std::string("\xe0\x01\x00\x01\x02", 5)},
      {"/pdfjs/standard_fonts/FoxitFixed.pfb", std::string("\x80\x01\x10\x00%!PS", 8)},
      {"/manifest.webmanifest", "{\"name\":\"Orvane\"}"},
      {"/icon.svg", "<?xml version=\"1.0\"?><svg/>"},
      {"/feed.xml", "<?xml version=\"1.0\"?><rss/>"},
      {"/favicon.ico", std::string("\0\0\1\0\1\0", 6)},
      {"/fonts/inter.woff2", "wOF2\0\1\0\0"},
      {"/_next/static/media/a.woff", "wOFF\0\1\0\0"},
      {"/pdfjs/standard_fonts/LiberationSans.ttf", std::string("\0\1\0\0\0\x10", 6)},
      {"/shots/editor.png", kPng},
      {"/_next/static/css/a.css", "body{}"},
      {"/data.json", "{}"},
      {"/_next/static/chunks/main.js", "self.x=1"},
  });
}

TEST(EmbeddedPageSource, AnswersEachRequestWithTheRightFileAndType) {
  const auto built = site();
  const EmbeddedAssetTable table = built.view();
  const EmbeddedPageSource source(table, kOrigin);
  struct Case {
    const char* request;
    const char* served_key;
    const char* content_type;
  };
  const Case cases[] = {
      {"/", "/index.html", "text/html"},
      {"", "/index.html", "text/html"},
      {"/index.html", "/index.html", "text/html"},
      {"/app/notes", "/app/notes.html", "text/html"},
      {"/app/settings/", "/app/settings.html", "text/html"},
      {"/app/notes.txt", "/app/notes.txt", "text/plain"},
      {"/docs", "/docs/index.html", "text/html"},
      {"/docs/", "/docs/index.html", "text/html"},
      {"\\app\\notes", "/app/notes.html", "text/html"},
      {"//app//notes", "/app/notes.html", "text/html"},
      {"/app/notes.txt/", "/app/notes.txt", "text/plain"},
      // Nothing stored: the shell, typed by its bytes whatever the extension asked for.
      {"/_next/static/chunks/missing.js", "/index.html", "text/html"},
      {"/app/note/abc", "/index.html", "text/html"},
      {"/../../etc/passwd", "/index.html", "text/html"},
      {"/app/../app/notes.html", "/index.html", "text/html"},
      {"/pdfjs/wasm/openjpeg.wasm", "/pdfjs/wasm/openjpeg.wasm", "application/wasm"},
      {"/pdfjs/pdf.worker.min.mjs", "/pdfjs/pdf.worker.min.mjs", "text/javascript"},
      {"/_next/static/chunks/main.js", "/_next/static/chunks/main.js", "text/javascript"},
      {"/pdfjs/LICENSE_OPENJPEG", "/pdfjs/LICENSE_OPENJPEG", "application/octet-stream"},
      {"/pdfjs/cmaps/Adobe-Japan1-0.bcmap", "/pdfjs/cmaps/Adobe-Japan1-0.bcmap", "text/html"},
      {"/pdfjs/standard_fonts/FoxitFixed.pfb", "/pdfjs/standard_fonts/FoxitFixed.pfb", "text/html"},
      {"/manifest.webmanifest", "/manifest.webmanifest", "text/html"},
      {"/icon.svg", "/icon.svg", "image/svg+xml"},
      {"/feed.xml", "/feed.xml", "text/xml"},
      {"/favicon.ico", "/favicon.ico", "image/vnd.microsoft.icon"},
      {"/fonts/inter.woff2", "/fonts/inter.woff2", "application/font-woff"},
      {"/_next/static/media/a.woff", "/_next/static/media/a.woff", "application/font-woff"},
      {"/pdfjs/standard_fonts/LiberationSans.ttf", "/pdfjs/standard_fonts/LiberationSans.ttf",
       "application/font-sfnt"},
      {"/shots/editor.png", "/shots/editor.png", "image/png"},
      {"/_next/static/css/a.css", "/_next/static/css/a.css", "text/css"},
      {"/data.json", "/data.json", "application/json"},
  };
  for (const Case& c : cases) {
    const PageResponse response = source.serve(c.request);
    EXPECT_EQ(response.status, 200) << c.request;
    EXPECT_EQ(response.content_type, c.content_type) << c.request;
    EXPECT_EQ(response.body, *asset_get(table, c.served_key)) << c.request;
    ASSERT_EQ(response.headers.size(), 1u) << c.request;
    EXPECT_EQ(response.headers[0].first, "Access-Control-Allow-Origin");
    EXPECT_EQ(response.headers[0].second, "orvane://localhost");
  }
}

TEST(EmbeddedPageSource, ADamagedFileFallsBackLikeAMissingOne) {
  auto built = site();
  for (auto& entry : built.entries)
    if (entry.key == "/app/notes.html") entry.size -= 1;
  const EmbeddedPageSource source(built.view(), kOrigin);
  const PageResponse response = source.serve("/app/notes");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(text_of_bytes(response.body), kShell);
}

TEST(EmbeddedPageSource, WithoutTheShellAnUnknownPathIsAPlainTextError) {
  const auto built = build_table({{"/app/notes.html", "<p>notes</p>"}});
  const EmbeddedPageSource source(built.view(), kOrigin);
  const PageResponse response = source.serve("/app/nothing/");
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(response.content_type, "text/plain");
  EXPECT_EQ(text_of_bytes(response.body), "asset not found: app/nothing");
  ASSERT_EQ(response.headers.size(), 1u);
  EXPECT_EQ(response.headers[0].second, "orvane://localhost");
  EXPECT_EQ(source.serve("/app/notes").status, 200);
}

TEST(EmbeddedPageSource, ServesTheCompiledInShellPages) {
  const EmbeddedPageSource source(embedded_asset_table(), kOrigin);
  for (const char* request : {"/", "/app/capture.html", "/app/capture"}) {
    const PageResponse response = source.serve(request);
    EXPECT_EQ(response.status, 200) << request;
    EXPECT_EQ(response.content_type, "text/html") << request;
  }
  EXPECT_EQ(source.serve("/app/capture").body,
            *asset_get(embedded_asset_table(), "/app/capture.html"));
}

}  // namespace
}  // namespace orvane::config
