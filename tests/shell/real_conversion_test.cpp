// Conversions through the real sidecars in the build folder (binaries/pandoc, binaries/typst
// and resources/reference.docx), their output checked with tools that read each format.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <regex>

#include "support/call_helpers.hpp"
#include "support/temp_dir.hpp"

namespace orvane {
namespace {

constexpr const char* kNote = R"md(# Quarterly Résumé

- first item
- second item, naïve café

| Name | Größe |
|------|-------|
| Zoë  | 42    |

```cpp
int main() { return 0; }
```

Ελληνικά and кириллица.
)md";

// The texts every output must show, whatever the format puts between them.
const char* const kExpected[] = {"Quarterly Résumé",
                                 "first item",
                                 "second item, naïve café",
                                 "Größe",
                                 "Zoë",
                                 "int main() { return 0; }",
                                 "Ελληνικά and кириллица."};

std::string build_dir() {
  const std::string invoke = ORVANE_INVOKE_PATH;
  return invoke.substr(0, invoke.rfind('/'));
}

// Runs a command line of fixed, quoted arguments and answers its standard output.
std::string output_of(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, got);
  const int status = ::pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  return output;
}

std::string without_tags(const std::string& markup) {
  return std::regex_replace(markup, std::regex("<[^>]*>"), "");
}

// pdftotext breaks lines and may space words out; compare with runs of white space as one.
std::string squeezed(const std::string& text) {
  return std::regex_replace(text, std::regex("\\s+"), " ");
}

class RealConversion : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fake app's resource folder is ROOT/resources: make it the build folder.
    ASSERT_EQ(::symlink(build_dir().c_str(), root.at("resources").c_str()), 0);
    app.set_folder_root(root.path());
  }

  // Converts the note and keeps the output in ROOT/output.<extension>.
  std::string convert(const std::string& target, const std::string& extension) {
    const auto started = std::chrono::steady_clock::now();
    auto outcome = testing::call(
        app, "convert_to",
        boost::json::serialize(boost::json::object{{"markdown", kNote}, {"target", target}}));
    const auto took = std::chrono::steady_clock::now() - started;
    std::cout << "[ time     ] " << target << ": "
              << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms\n";
    const auto* value = std::get_if<boost::json::value>(&outcome.reply);
    if (value == nullptr) {
      ADD_FAILURE() << testing::text_of(outcome.reply);
      return "";
    }
    std::string bytes;
    for (const auto& number : value->as_array())
      bytes += static_cast<char>(number.to_number<int>());
    return root.write("output." + extension, bytes);
  }

  testing::TempDir root;
  fake::FakeApp app;
};

TEST_F(RealConversion, Html) {
  const std::string path = convert("html", "html");
  const std::string html = testing::read_file(path);
  EXPECT_NE(html.find("<h1"), std::string::npos);
  EXPECT_NE(html.find("<li>first item</li>"), std::string::npos);
  EXPECT_NE(html.find("<table>"), std::string::npos);
  EXPECT_NE(html.find("<code"), std::string::npos);
  const std::string text = without_tags(html);
  for (const char* expected : kExpected)
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
}

TEST_F(RealConversion, Word) {
  const std::string path = convert("word", "docx");
  const std::string document = output_of("unzip -p '" + path + "' word/document.xml");
  EXPECT_NE(document.find("<w:tbl>"), std::string::npos);
  EXPECT_NE(document.find("<w:numPr>"), std::string::npos);  // the list
  EXPECT_NE(document.find("w:val=\"Heading1\""), std::string::npos);
  const std::string text = without_tags(document);
  for (const char* expected : kExpected)
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
}

TEST_F(RealConversion, Pdf) {
  const std::string path = convert("pdf", "pdf");
  EXPECT_EQ(testing::read_file(path).substr(0, 5), "%PDF-");
  const std::string text = squeezed(output_of("pdftotext -enc UTF-8 '" + path + "' -"));
  for (const char* expected : kExpected) {
    EXPECT_NE(text.find(squeezed(expected)), std::string::npos) << expected << "\nin: " << text;
  }
}

}  // namespace
}  // namespace orvane
