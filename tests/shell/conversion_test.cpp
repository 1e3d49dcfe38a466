/*
 * Tests the convert_to command, which turns markdown into html, Word or PDF output by running a
 * pandoc executable, along with the helpers it uses: target lookup, work-folder naming, argument
 * lists, judging a finished run and embedding images. The ConvertTo fixture installs a shell
 * script as the pandoc binary under a temporary application folder. The note's first line picks
 * how that script behaves, so each test drives one path (success, exit code, signal, missing
 * output, links) through the real command. Replies come back as arrays of byte numbers, which the
 * fixture turns back into text. After every test the fixture checks that no work folder named for
 * this process is left in the temp dir.
 */
#include "shell/conversion.hpp"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/json.hpp>
#include <future>

#include "platform/os/known_folders.hpp"
#include "support/call_helpers.hpp"
#include "support/temp_dir.hpp"

namespace orvane {
namespace {

using testing::call;
using testing::error_of;
using testing::text_of;

// Lookup is exact. Case, surrounding spaces and a file extension such as docx never match.
TEST(ConversionTargets, OnlyTheThreeExactNames) {
  for (const char* name : {"html", "word", "pdf"}) {
    ASSERT_NE(shell::find_conversion_target(name), nullptr) << name;
  }
  EXPECT_EQ(shell::find_conversion_target("word")->output_file, "output.docx");
  for (const char* name : {"Word", "PDF", "HTML", " html", "pdf ", "docx", "md", ""}) {
    EXPECT_EQ(shell::find_conversion_target(name), nullptr) << name;
  }
}

// The name is <temp>/orvane4-<process id>-<counter>. The counter prints as a full unsigned 64-bit
// value, up to 18446744073709551615.
TEST(ConversionTargets, WorkFolderName) {
  EXPECT_EQ(shell::work_folder_path("/tmp", 4242, 0), "/tmp/orvane4-4242-0");
  EXPECT_EQ(shell::work_folder_path("/var/t", 7, 18446744073709551615u),
            "/var/t/orvane4-7-18446744073709551615");
}

TEST(PandocArguments, PerTarget) {
  using Args = std::vector<std::string>;
  struct Case {
    const char* target;
    std::optional<std::string> reference;
    Args expected;
  };
  // Each target adds its own flags between the input-format flag and --sandbox, which ends every
  // list here. Only word takes a reference document, and it is simply omitted when there is none.
  const Case cases[] = {
      {"html",
       "/app/resources/reference.docx",
       {"/t/w/input.md", "-o", "/t/w/output.html", "--from=gfm+hard_line_breaks", "--sandbox"}},
      {"word",
       "/app/resources/reference.docx",
       {"/t/w/input.md", "-o", "/t/w/output.docx", "--from=gfm+hard_line_breaks",
        "--reference-doc=/app/resources/reference.docx", "--sandbox"}},
      // No resource folder: the reference document is left out and the conversion goes on.
      {"word",
       std::nullopt,
       {"/t/w/input.md", "-o", "/t/w/output.docx", "--from=gfm+hard_line_breaks", "--sandbox"}},
      {"pdf",
       "/app/resources/reference.docx",
       {"/t/w/input.md", "-o", "/t/w/output.pdf", "--from=gfm+hard_line_breaks",
        "--pdf-engine=typst", "--variable=mainfont:Helvetica Neue", "--variable=monofont:Menlo",
        "--sandbox"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(
        shell::pandoc_arguments(*shell::find_conversion_target(c.target), "/t/w", c.reference),
        c.expected);
  }
  // A note with images: its tree first, then the target from the settled tree.
  EXPECT_EQ(shell::tree_arguments("/t/w"),
            (Args{"/t/w/input.md", "-o", "/t/w/tree.json", "--from=gfm+hard_line_breaks",
                  "--to=json", "--sandbox"}));
  // The second run reads the settled tree from input.json as json rather than the markdown.
  EXPECT_EQ(shell::pandoc_arguments(*shell::find_conversion_target("html"), "/t/w", std::nullopt,
                                    shell::kTreeInput),
            (Args{"/t/w/input.json", "-o", "/t/w/output.html", "--from=json", "--sandbox"}));
  // Only the "![" opener counts. A plain link, or a "!" that is apart from "[", does not.
  EXPECT_TRUE(shell::may_hold_images("text ![a](b.png)"));
  EXPECT_FALSE(shell::may_hold_images("text [a](b.png) ! [c] !"));
}

TEST(JudgePandocRun, Outcomes) {
  using shell::SidecarEnded;
  struct Case {
    Result<SidecarEnded> run;
    const char* error;  // nullptr: the conversion goes on to read the output
  };
  // Exit 0 passes even with warnings on stderr. A nonzero code, or no code for a killed run, gives
  // "pandoc exited with Some(n)/None: <stderr>", and an invalid stderr byte becomes the
  // replacement character. An error reported after exit gives "pandoc error", and a failure to
  // start gives "spawn pandoc failed".
  const Case cases[] = {
      {SidecarEnded{0, "", std::nullopt}, nullptr},
      {SidecarEnded{0, "[WARNING] something\n", std::nullopt}, nullptr},
      {SidecarEnded{1, "boom\n", std::nullopt}, "pandoc exited with Some(1): boom\n"},
      {SidecarEnded{43, "", std::nullopt}, "pandoc exited with Some(43): "},
      {SidecarEnded{std::nullopt, "killed", std::nullopt}, "pandoc exited with None: killed"},
      {SidecarEnded{2, "caf\xE9", std::nullopt}, "pandoc exited with Some(2): caf\xEF\xBF\xBD"},
      {SidecarEnded{0, "", std::string("Bad file descriptor (os error 9)")},
       "pandoc error: Bad file descriptor (os error 9)"},
      {fail("Permission denied (os error 13)"),
       "spawn pandoc failed: Permission denied (os error 13)"},
  };
  for (const auto& c : cases) {
    auto judged = shell::judge_pandoc_run(c.run);
    if (c.error == nullptr) {
      EXPECT_TRUE(judged) << judged.message();
    } else {
      ASSERT_FALSE(judged) << c.error;
      EXPECT_EQ(judged.message(), c.error);
    }
  }
}

// A stand-in for pandoc whose behaviour the note chooses by its first line.
constexpr const char* kFakePandoc = R"sh(#!/bin/sh
input=$1 output=$3
case "$(head -n 1 "$input")" in
  report)
    { echo "cwd=$(pwd -P)"; echo "fonts=$TYPST_FONT_PATHS"
      for a in "$@"; do echo "arg=$a"; done; echo "--"; cat "$input"; } > "$output" ;;
  slow) sleep 0.5; pwd -P > "$output" ;;
  fail) printf 'first line\nsecond line\n' >&2; exit 3 ;;
  tree) sed -n 2p "$input" > "$output" ;;
  signal) echo 'about to die' >&2; kill -9 $$ ;;
  no-output) exit 0 ;;
  folder-output) mkdir "$output" ;;
  linked-output) ln -s "$(sed -n 2p "$input")" "$output" ;;
  bad-bytes) printf 'caf\351 \377\n' >&2; exit 1 ;;
  flood) head -c 1000000 /dev/zero | tr '\0' e >&2; exit 1 ;;
  *) cp "$input" "$output" ;;
esac
)sh";

// Each test gets its own temporary folder root with the fake pandoc installed as the sidecar
// binary.
class ConvertTo : public ::testing::Test {
 protected:
  void SetUp() override {
    app.set_folder_root(root.path());
    // Mode 0755 makes the script executable, which the command needs in order to start it.
    install(kFakePandoc, 0755);
  }
  // Runs after every test, failed conversions included, so a path that skips cleanup shows up
  // here.
  void TearDown() override {
    EXPECT_EQ(leftover_work_folders(), std::vector<std::string>{})
        << "a conversion must remove its work folder whatever the outcome";
  }

  void install(const std::string& script, mode_t mode) {
    // Placed at resources/binaries/pandoc under the folder root, which is where the command looks
    // for the pandoc sidecar.
    const std::string path = root.write("resources/binaries/pandoc", script);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
  }

  fake::CallOutcome convert(const std::string& markdown, const std::string& target) {
    return call(
        app, "convert_to",
        boost::json::serialize(boost::json::object{{"markdown", markdown}, {"target", target}}));
  }
  // The reply's bytes as text, or "error:<message>".
  std::string converted(const std::string& markdown, const std::string& target) {
    // A CommandError becomes "error:" text. Otherwise the reply is a JSON array of numbers, each
    // one byte of the output file.
    auto outcome = convert(markdown, target);
    if (const auto* error = std::get_if<CommandError>(&outcome.reply))
      return "error:" + error->message;
    std::string bytes;
    for (const auto& number : std::get<boost::json::value>(outcome.reply).as_array()) {
      bytes += static_cast<char>(number.to_number<int>());
    }
    return bytes;
  }

  // The number of the work folder a "report" or "slow" conversion ran in.
  static std::uint64_t folder_number(const std::string& reply) {
    // The digits after "orvane4-<pid>-" are read with stoull, which stops at the following "/". A
    // reply without the marker gives ~0ull, so comparisons fail visibly.
    const std::string marker = "orvane4-" + std::to_string(::getpid()) + "-";
    const auto at = reply.find(marker);
    if (at == std::string::npos) return ~0ull;
    return std::stoull(reply.substr(at + marker.size()));
  }

  static std::vector<std::string> leftover_work_folders() {
    // Collects temp-dir entries carrying this process's prefix. A temp dir that cannot be opened
    // yields an empty list.
    const std::string prefix = "orvane4-" + std::to_string(::getpid()) + "-";
    std::vector<std::string> found;
    DIR* folder = ::opendir(os::temp_dir().c_str());
    if (folder == nullptr) return found;
    while (const dirent* entry = ::readdir(folder)) {
      if (std::string_view(entry->d_name).starts_with(prefix)) found.emplace_back(entry->d_name);
    }
    ::closedir(folder);
    return found;
  }

  static std::string real_temp_dir() {
    // pwd -P prints a resolved path, so the expected working folder must go through realpath too.
    // If realpath fails the result is "" and the comparison fails.
    char real[4096];
    return realpath(os::temp_dir().c_str(), real) ? real : "";
  }

  testing::TempDir root;
  fake::FakeApp app;
};

TEST_F(ConvertTo, StartsPandocWithTheArgumentsInItsOwnFolder) {
  // The report branch writes the working folder, the font search path, one line per argument,
  // "--", and then the note. So the test sees that pandoc runs inside the work folder, receives
  // TYPST_FONT_PATHS, and gets the non-ASCII note unchanged.
  const std::string reply = converted("report\nGrüße\n", "word");
  const std::uint64_t n = folder_number(reply);
  const std::string work =
      real_temp_dir() + "/orvane4-" + std::to_string(::getpid()) + "-" + std::to_string(n);
  // Arguments use the temp dir as named, while the working folder is the resolved one. The two
  // differ when the temp dir sits behind a link.
  const std::string work_as_named =
      os::temp_dir() + "/orvane4-" + std::to_string(::getpid()) + "-" + std::to_string(n);
  EXPECT_EQ(reply, "cwd=" + work + "\n" +
                       "fonts=/usr/share/fonts:/usr/local/share/fonts\n"
                       "arg=" +
                       work_as_named +
                       "/input.md\n"
                       "arg=-o\n"
                       "arg=" +
                       work_as_named +
                       "/output.docx\n"
                       "arg=--from=gfm+hard_line_breaks\n"
                       "arg=--reference-doc=" +
                       root.path() +
                       "/resources/resources/reference.docx\n"
                       "arg=--sandbox\n"
                       "--\n"
                       "report\nGrüße\n");
}

TEST_F(ConvertTo, PdfArgumentsWithSpacesStayWhole) {
  // The script echoes each "$@" element on its own line, so a value containing a space arriving on
  // one line shows it was passed as a single argument.
  const std::string reply = converted("report", "pdf");
  EXPECT_NE(reply.find("\narg=--pdf-engine=typst\narg=--variable=mainfont:Helvetica Neue\n"
                       "arg=--variable=monofont:Menlo\narg=--sandbox\n--\n"),
            std::string::npos)
      << reply;
}

// The stand-in answers the tree the note's second line holds, then copies the settled tree it is
// given back as the output: the reply is what the second run read.
TEST_F(ConvertTo, ImagesAreSettledBetweenTheTwoRuns) {
  const std::string png("\x89PNG\r\n\x1A\nrest", 12);
  root.write("Notes/Work/dot.png", png);
  // This file lies beside Notes, not inside it, so a note whose root is Notes must never receive
  // its bytes.
  const std::string secret = root.write("secret.png", png);
  const std::string tree =
      R"({"blocks":[{"t":"Para","c":[)"
      R"({"t":"Image","c":[["",[],[]],[{"t":"Str","c":"Dot"}],["dot.png",""]]},)"
      R"({"t":"Image","c":[["",[],[]],[],[")" +
      secret + R"(",""]]}]}]})";
  // "tree" selects the script branch that answers the JSON on the second line for the first run.
  // The image syntax on the third line makes may_hold_images true, so the two-run path is taken.
  const std::string markdown = "tree\n" + tree + "\n![Dot](dot.png)\n";
  // Converts to word, optionally placing the note at Work/Plan.md under the given vault. It
  // returns the inline list of the first paragraph that the second run copied back.
  const auto settled = [&](const std::optional<std::string>& vault) {
    boost::json::object args{{"markdown", markdown}, {"target", "word"}};
    if (vault) {
      args["vault"] = *vault;
      args["path"] = "Work/Plan.md";
    }
    auto outcome = call(app, "convert_to", boost::json::serialize(args));
    std::string bytes;
    for (const auto& number : std::get<boost::json::value>(outcome.reply).as_array())
      bytes += static_cast<char>(number.to_number<int>());
    return boost::json::parse(bytes).at("blocks").at(0).at("c");
  };
  // Builds the Span an image turns into when it is not embedded: empty attributes around the given
  // inline.
  const auto span_of = [](boost::json::value text) {
    return boost::json::value{
        {"t", "Span"},
        {"c", boost::json::array{boost::json::array{"", boost::json::array{}, boost::json::array{}},
                                 boost::json::array{text}}}};
  };
  const boost::json::value secret_as_text = span_of({{"t", "Str"}, {"c", secret}});

  // With Notes as the vault, dot.png resolves to Notes/Work/dot.png and is replaced by its data
  // address. The absolute path outside the vault has an empty description, so it becomes its own
  // address as text.
  const auto in_folder = settled(root.at("Notes"));
  EXPECT_EQ(in_folder.at(0).at("c").at(2).at(0).as_string(), shell::data_address("image/png", png));
  EXPECT_EQ(in_folder.at(1), secret_as_text);
  // Without a folder root the note's own image stays text as well.
  const auto no_folder = settled(std::nullopt);
  // Without a vault no file is looked up, and the dot image becomes its description "Dot".
  EXPECT_EQ(no_folder.at(0), span_of({{"t", "Str"}, {"c", "Dot"}}));
  EXPECT_EQ(no_folder.at(1), secret_as_text);
}

TEST_F(ConvertTo, AnswersTheOutputBytesEvenForAnEmptyNote) {
  // The default script branch copies input to output, so the reply equals the note. An empty note
  // gives an empty reply, not an error.
  EXPECT_EQ(converted("plain **note**", "html"), "plain **note**");
  EXPECT_EQ(converted("", "html"), "");
}

TEST_F(ConvertTo, AnUnsupportedTargetCreatesNothingAndDoesNotCount) {
  // The html runs on either side must get counter values exactly one apart. That shows the four
  // refused targets neither made a folder nor advanced the counter.
  const std::uint64_t before = folder_number(converted("report", "html"));
  for (const char* target : {"Word", "PDF", "docx", ""}) {
    EXPECT_EQ(converted("report", target), std::string("error:unsupported target: ") + target);
  }
  EXPECT_EQ(folder_number(converted("report", "html")), before + 1);
}

TEST_F(ConvertTo, PandocFailuresAnswerItsCodeAndMessages) {
  // stderr is returned whole: both lines of a failure, the text of a killed run with None, invalid
  // bytes replaced, and a million bytes without truncation.
  EXPECT_EQ(converted("fail", "pdf"),
            "error:pandoc exited with Some(3): first line\nsecond line\n");
  EXPECT_EQ(converted("signal", "pdf"), "error:pandoc exited with None: about to die\n");
  EXPECT_EQ(converted("bad-bytes", "html"),
            "error:pandoc exited with Some(1): caf\xEF\xBF\xBD \xEF\xBF\xBD\n");
  EXPECT_EQ(converted("flood", "html"),
            "error:pandoc exited with Some(1): " + std::string(1000000, 'e'));
}

TEST_F(ConvertTo, AMissingOrUnreadableOutputAnswersTheSystemText) {
  // A failed read of the output reports the system text with its errno number. A linked output is
  // not followed: reading fails with error 40, and the file it points to keeps its content.
  EXPECT_EQ(converted("no-output", "word"), "error:No such file or directory (os error 2)");
  EXPECT_EQ(converted("folder-output", "word"), "error:Is a directory (os error 21)");
  const std::string outside = root.write("outside.txt", "not the output");
  EXPECT_EQ(converted("linked-output\n" + outside, "html"),
            "error:Too many levels of symbolic links (os error 40)");
  EXPECT_EQ(root.read("outside.txt"), "not the output");
}

TEST_F(ConvertTo, AMissingOrBrokenSidecar) {
  // Mode 0644 leaves the script without execute permission, so starting it fails with error 13.
  // Deleting it then gives "not found", and an app without folders cannot locate the sidecar at
  // all.
  install("#!/bin/sh\nexit 0\n", 0644);
  EXPECT_EQ(converted("x", "html"), "error:spawn pandoc failed: Permission denied (os error 13)");
  ASSERT_EQ(::unlink(root.at("resources/binaries/pandoc").c_str()), 0);
  EXPECT_EQ(converted("x", "html"),
            "error:sidecar pandoc not found: No such file or directory (os error 2)");
  fake::FakeApp no_folders;
  EXPECT_EQ(error_of(call(no_folders, "convert_to", R"({"markdown":"x","target":"html"})").reply),
            "sidecar pandoc not found: no application folders in this test");
}

TEST_F(ConvertTo, SomethingPlantedUnderTheNextNameIsRefusedAndLeftAlone) {
  // Folder numbers come from a counter, so the next name is predictable. A link planted there
  // makes creation fail with File exists; the link must stay, and its target must not be created.
  const std::uint64_t n = folder_number(converted("report", "html"));
  const std::string next =
      os::temp_dir() + "/orvane4-" + std::to_string(::getpid()) + "-" + std::to_string(n + 1);
  ASSERT_EQ(::symlink(root.at("planted-target").c_str(), next.c_str()), 0);
  EXPECT_EQ(converted("report", "html"), "error:File exists (os error 17)");
  struct stat info {};
  EXPECT_EQ(::lstat(next.c_str(), &info), 0) << "someone else's entry must stay";
  EXPECT_FALSE(root.exists("planted-target"));
  ::unlink(next.c_str());
}

TEST_F(ConvertTo, ConversionsStartedTogetherGetTheirOwnFolders) {
  // The slow branch sleeps half a second, so the two conversions overlap. They must still take
  // distinct counter values, one apart.
  auto first = std::async(std::launch::async, [&] { return converted("slow", "html"); });
  auto second = std::async(std::launch::async, [&] { return converted("slow", "pdf"); });
  const std::uint64_t a = folder_number(first.get());
  const std::uint64_t b = folder_number(second.get());
  EXPECT_NE(a, b);
  EXPECT_EQ(std::max(a, b) - std::min(a, b), 1u);
}

TEST_F(ConvertTo, ArgumentsAreTakenInTheTask) {
  // An argument error names the bad key and the expected type in the form "invalid args `key` for
  // command `convert_to`: ...".
  EXPECT_EQ(
      error_of(call(app, "convert_to", R"({"markdown":"x","target":"html","vault":7})").reply),
      "invalid args `vault` for command `convert_to`: invalid type: integer `7`, expected "
      "a string");
  EXPECT_EQ(error_of(call(app, "convert_to", R"({"target":"html"})").reply),
            "invalid args `markdown` for command `convert_to`: command convert_to missing "
            "required key markdown");
  EXPECT_EQ(error_of(call(app, "convert_to", R"({"markdown":"x","target":1})").reply),
            "invalid args `target` for command `convert_to`: invalid type: integer `1`, expected "
            "a string");
}

}  // namespace
}  // namespace orvane
