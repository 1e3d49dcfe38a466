// Conversions through the real sidecars in the build folder (binaries/pandoc, binaries/typst
// and resources/reference.docx), their output checked with tools that read each format.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <sstream>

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

  // Converts the note and keeps the output in ROOT/output.<extension>; with a folder root and
  // a path, the note is that file of the root.
  std::string convert(const std::string& target, const std::string& extension,
                      const std::string& markdown = kNote, const std::string& vault = "",
                      const std::string& path = "") {
    const auto started = std::chrono::steady_clock::now();
    boost::json::object args{{"markdown", markdown}, {"target", target}};
    if (!vault.empty()) {
      args["vault"] = vault;
      args["path"] = path;
    }
    // A bound only against a converter that never ends: a note with images runs it twice, and
    // on a busy machine each run can take most of a minute.
    auto outcome = fake::invoke(app, dispatch_command, "convert_to", args, "main",
                                std::chrono::seconds(280), command_not_found_text);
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

// A 1 x 1 green PNG, the image of the note's own folder, and a 2 x 2 red one that lies outside.
const std::string kGreenPng(
    "\x89\x50\x4E\x47\x0D\x0A\x1A\x0A\x00\x00\x00\x0D\x49\x48\x44\x52\x00\x00\x00\x01\x00"
    "\x00\x00\x01\x08\x02\x00\x00\x00\x90\x77\x53\xDE\x00\x00\x00\x0C\x49\x44\x41\x54\x78"
    "\x9C\x63\xF8\xCF\xC0\x00\x00\x03\x01\x01\x00\xC9\xFE\x92\xEF\x00\x00\x00\x00\x49\x45"
    "\x4E\x44\xAE\x42\x60\x82",
    69);
const std::string kRedPng(
    "\x89\x50\x4E\x47\x0D\x0A\x1A\x0A\x00\x00\x00\x0D\x49\x48\x44\x52\x00\x00\x00\x02\x00"
    "\x00\x00\x02\x08\x02\x00\x00\x00\xFD\xD4\x9A\x73\x00\x00\x00\x10\x49\x44\x41\x54\x78"
    "\x9C\x63\xF8\xCF\xC0\x00\x44\x0C\x10\x0A\x00\x1F\xEE\x03\xFD\x8B\x5F\x14\xD4\x00\x00"
    "\x00\x00\x49\x45\x4E\x44\xAE\x42\x60\x82",
    73);

// A folder root Notes with the note Work/Plan.md and its image, and a secret beside the root;
// the note names the image, files outside by every spelling, a remote image and a missing one.
class ImageConversion : public RealConversion {
 protected:
  void SetUp() override {
    RealConversion::SetUp();
    root.write("Notes/Work/img/dot.png", kGreenPng);
    secret = root.write("secret/secret.png", kRedPng);
    ASSERT_EQ(::symlink(secret.c_str(), root.at("Notes/Work/img/link.png").c_str()), 0);
    note =
        "# Images\n\n![Inside dot](img/dot.png)\n\n"
        "![Secret by path](" +
        secret +
        ")\n\n"
        "![Secret by climbing](../../secret/secret.png)\n\n"
        "![Secret by link](img/link.png)\n\n"
        "![Secret by file URL](file://" +
        secret +
        ")\n\n"
        "![](/etc/passwd)\n\n"
        "[the passwords](/etc/passwd)\n\n"
        "![Remote picture](https://example.com/x.png)\n\n"
        "![Missing picture](gone.png)\n";
  }
  std::string vault() const { return root.at("Notes"); }

  std::string secret;
  std::string note;
};

TEST_F(ImageConversion, WordEmbedsOnlyTheImageOfTheNotesOwnFolder) {
  const std::string path = convert("word", "docx", note, vault(), "Work/Plan.md");
  ASSERT_FALSE(path.empty());
  const std::string names = output_of("unzip -Z1 '" + path + "'");
  std::vector<std::string> media_files;
  std::istringstream lines(names);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("word/media/")) media_files.push_back(line);
  }
  ASSERT_EQ(media_files.size(), 1u) << names;
  EXPECT_EQ(output_of("unzip -p '" + path + "' '" + media_files[0] + "'"), kGreenPng);
  const std::string text = without_tags(output_of("unzip -p '" + path + "' word/document.xml"));
  for (const char* shown :
       {"Secret by path", "Secret by climbing", "Secret by link", "Secret by file URL",
        "/etc/passwd", "the passwords", "Remote picture", "Missing picture"}) {
    EXPECT_NE(text.find(shown), std::string::npos) << shown << "\nin: " << text;
  }
}

TEST_F(ImageConversion, PdfIsSavedWithTheImageOfTheNotesOwnFolder) {
  const std::string path = convert("pdf", "pdf", note, vault(), "Work/Plan.md");
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(testing::read_file(path).substr(0, 5), "%PDF-");
  // pdfimages lists a header of two lines, then one line per image: the green 1 x 1 only.
  const std::string images = output_of("pdfimages -list '" + path + "'");
  std::istringstream lines(images);
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  ASSERT_EQ(rows.size(), 3u) << images;
  EXPECT_NE(rows[2].find("     1     1 "), std::string::npos) << images;
  const std::string text = squeezed(output_of("pdftotext -enc UTF-8 '" + path + "' -"));
  for (const char* shown : {"Secret by path", "Remote picture", "Missing picture"}) {
    EXPECT_NE(text.find(shown), std::string::npos) << shown << "\nin: " << text;
  }
}

TEST_F(ImageConversion, ANoteOutsideEveryFolderRootEmbedsNoFile) {
  const std::string path =
      convert("word", "docx", "![Absolute](" + root.at("Notes/Work/img/dot.png") + ")\n");
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(output_of("unzip -Z1 '" + path + "'").find("word/media/"), std::string::npos);
  EXPECT_NE(without_tags(output_of("unzip -p '" + path + "' word/document.xml")).find("Absolute"),
            std::string::npos);
}

}  // namespace
}  // namespace orvane
