/*
 * Checks page_request_path, which turns a request URL into a decoded path, and FolderPageSource,
 * which serves files from a folder with the page server's fallbacks. The path cases cut the
 * origin, query and fragment, decode percent escapes, keep malformed escapes as written, replace
 * bytes that are not UTF-8, and reduce any other origin to the root. The serving cases resolve
 * extensionless and folder paths to .html or index.html, answer anything not found with the shell
 * index.html, and treat paths that climb out of the folder the same way.
 */
#include <gtest/gtest.h>

#include "platform/app/ipc/page_request.hpp"
#include "support/folder_page_source.hpp"
#include "support/temp_dir.hpp"

namespace orvane {
namespace {

TEST(PageRequestPath, CutsTheOriginQueryAndFragmentAndDecodes) {
  struct Case {
    const char* url;
    const char* path;
  };
  const Case cases[] = {
      {"orvane://localhost", "/"},
      {"orvane://localhost/", "/"},
      {"orvane://localhost/app/notes?tab=1#top", "/app/notes"},
      {"orvane://localhost/app/n%6Ftes", "/app/notes"},
      {"orvane://localhost/a%20b/%E6%96%87.md", "/a b/\xE6\x96\x87.md"},
      {"orvane://localhost/bad%ZZ%4", "/bad%ZZ%4"},
      {"orvane://localhost/%FF", "/\xEF\xBF\xBD"},
      {"orvane://localhost/app/settings/", "/app/settings/"},
      {"https://elsewhere/index.html", "/"},
      {"orvane://localhost.evil/index.html", "/"},
  };
  for (const auto& c : cases) EXPECT_EQ(page_request_path(c.url), c.path) << c.url;
}

TEST(FolderPageSource, ServesFilesWithTheFallbacksOfThePageServer) {
  testing::TempDir dir;
  dir.write("pages/index.html", "shell");
  dir.write("pages/app/notes.html", "notes");
  dir.write("pages/app/capture.html", "capture");
  dir.write("pages/docs/index.html", "docs");
  dir.write("pages/chunk.js", "js");
  dir.write("pages/pdfjs/LICENSE", "licence");
  dir.write("pages/table.csv", "a,b");
  dir.write("pages/Upper.JS", "js");
  // Real PNG signature bytes, so the content type can come from the content.
  dir.write("pages/icon.png", std::string("\x89PNG\r\n\x1a\n", 8));
  // One level above the served folder, as the target of the traversal cases.
  dir.write("secret.txt", "outside");
  const FolderPageSource source(dir.at("pages"));
  struct Case {
    const char* path;
    const char* body;
    const char* type;
  };
  // Every case answers 200: a missing file, or one reached by .. with slashes or backslashes, gets
  // the shell, and doubled slashes collapse to one.
  const Case cases[] = {
      {"/", "shell", "text/html"},
      {"/index.html", "shell", "text/html"},
      {"/app/notes", "notes", "text/html"},
      {"/app/capture.html", "capture", "text/html"},
      {"/docs", "docs", "text/html"},
      {"/chunk.js", "js", "text/javascript"},
      {"/pdfjs/LICENSE", "licence", "application/octet-stream"},
      // The embedded server's table: extensions read without regard to case, signatures first.
      {"/table.csv", "a,b", "text/csv"},
      {"/Upper.JS", "js", "text/javascript"},
      {"/icon.png", "\x89PNG\r\n\x1a\n", "image/png"},
      {"/missing.js", "shell", "text/html"},
      {"/../secret.txt", "shell", "text/html"},
      {"/app/..\\..\\secret.txt", "shell", "text/html"},
      {"//app//notes", "notes", "text/html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const PageResponse response = source.serve(c.path);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(std::string(response.body.begin(), response.body.end()), c.body);
    EXPECT_EQ(response.content_type, c.type);
    // Every answer carries exactly one header, allowing the app origin.
    ASSERT_EQ(response.headers.size(), 1u);
    EXPECT_EQ(response.headers[0], std::make_pair(std::string("Access-Control-Allow-Origin"),
                                                  std::string("orvane://localhost")));
  }
}

// With no index.html to fall back to, a miss becomes a 500 text/plain answer naming the path.
TEST(FolderPageSource, WithoutTheShellAnswers500) {
  testing::TempDir dir;
  const FolderPageSource source(dir.path());
  const PageResponse response = source.serve("/app/notes");
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(response.content_type, "text/plain");
  EXPECT_EQ(std::string(response.body.begin(), response.body.end()), "asset not found: /app/notes");
}

}  // namespace
}  // namespace orvane
