#include "vault/notes/names.hpp"

#include <gtest/gtest.h>

#include <string>

#include "common/utf8.hpp"

namespace orvane::vault {
namespace {

std::string repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

struct StemCase {
  std::string title;
  std::string stem;
};

TEST(TitleToFileStem, FollowsItsStepsInOrder) {
  const StemCase cases[] = {
      {"Plan", "Plan"},
      {"a/b:c", "a-b-c"},
      {"\"%*/:<>?\\|", "----------"},
      {std::string("a\0b", 3), "a-b"},
      // Control characters become '-' before any white-space handling, so they survive it.
      {"Hello\tWorld", "Hello-World"},
      {"\t", "-"},
      {"\n\r", "--"},
      {"a\u0085b", "a-b"},  // U+0085 is white space, but a control character first
      {"\u007Fx\u009F", "-x-"},
      {"\u00A0x\u00A0", "x"},                    // no-break space is trimmed
      {"a \xE3\x80\x80\xE2\x80\xA8  b", "a b"},  // ideographic space and line separator fold
      {"a\u00A0\u00A0b", "a b"},
      // Dots go only from the ends, between two white-space trims.
      {" . Plan . ", "Plan"},
      {"...x...", "x"},
      {"a.b", "a.b"},
      {". .. .", ".."},
      {"", "Untitled"},
      {"   ", "Untitled"},
      {"...", "Untitled"},
      {" . \xE3\x80\x80 . ", "Untitled"},
      {"\xFFx", "\uFFFDx"},  // an invalid byte reads as U+FFFD
  };
  for (const auto& c : cases) {
    EXPECT_EQ(title_to_file_stem(c.title), c.stem) << "title: " << c.title;
  }
}

TEST(TitleToFileStem, KeepsTheFirst80CharactersAndCutsLast) {
  const StemCase cases[] = {
      {repeat("a", 100), repeat("a", 80)},
      {repeat("\xC3\xA9", 100), repeat("\xC3\xA9", 80)},                 // é, 2 bytes
      {repeat("\xE2\x82\xAC", 100), repeat("\xE2\x82\xAC", 80)},         // €, 3 bytes
      {repeat("\xF0\x9F\x98\x80", 81), repeat("\xF0\x9F\x98\x80", 80)},  // 4 bytes
      // The cut comes after the trims, so a stem may end in a space or a dot.
      {repeat("a", 79) + " b", repeat("a", 79) + " "},
      {repeat("a", 79) + ".b", repeat("a", 79) + "."},
      // Runs fold before the cut: 80 characters counted after folding.
      {"x" + repeat(" ", 50) + repeat("y", 100), "x " + repeat("y", 78)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(title_to_file_stem(c.title), c.stem) << "title: " << c.title;
  }
}

TEST(FitStemToNameLimit, CutsAtACharacterBoundaryToFitTheLongestSuffix) {
  const std::string three = repeat("\xE2\x82\xAC", 80);     // 240 bytes
  const std::string four = repeat("\xF0\x9F\x98\x80", 80);  // 320 bytes
  EXPECT_EQ(fit_stem_to_name_limit(three, 8), three);
  EXPECT_EQ(fit_stem_to_name_limit(four, 8), repeat("\xF0\x9F\x98\x80", 61));  // 244 + 8 <= 255
  EXPECT_EQ(fit_stem_to_name_limit(four, 0), repeat("\xF0\x9F\x98\x80", 63));  // 252
  EXPECT_EQ(fit_stem_to_name_limit(three, 20), repeat("\xE2\x82\xAC", 78));    // 234 + 20
  for (std::size_t suffix = 0; suffix < 260; suffix += 7) {
    const std::string fitted = fit_stem_to_name_limit("a" + four, suffix);
    EXPECT_TRUE(is_valid_utf8(fitted)) << suffix;
    EXPECT_FALSE(fitted.empty());
    if (suffix < 255) {
      EXPECT_LE(fitted.size() + suffix, kMaxNameBytes) << suffix;
    }
  }
  // A suffix that leaves no room still keeps one whole character.
  EXPECT_EQ(fit_stem_to_name_limit(four, 300), "\xF0\x9F\x98\x80");
}

TEST(TrimWhiteSpace, RemovesUnicodeWhiteSpaceFromBothEnds) {
  EXPECT_EQ(trim_white_space("\xE3\x80\x80 x y\xC2\xA0\t"), "x y");
  EXPECT_EQ(trim_white_space(" \xE2\x80\xA9 "), "");
  EXPECT_EQ(trim_white_space("\xFF "), "\xFF");
}

TEST(NoteExtension, IsTheTextAfterTheLastDotOrMd) {
  const std::pair<const char*, const char*> cases[] = {
      {"a.txt", "txt"}, {"a.b.c", "c"}, {"a", "md"},      {".gitignore", "md"},
      {"a.", "md"},     {".a.b", "b"},  {"a.\xFF", "md"}, {"", "md"},
  };
  for (const auto& [name, extension] : cases) EXPECT_EQ(note_extension(name), extension) << name;
}

TEST(NoteCandidate, NumbersFromTwo) {
  EXPECT_EQ(note_candidate("Plan", "md", 1), "Plan.md");
  EXPECT_EQ(note_candidate("Plan", "md", 2), "Plan-2.md");
  EXPECT_EQ(note_candidate("B", "txt", kLastNoteCandidate), "B-9998.txt");
}

TEST(ImportCandidate, KeepsTheExtensionAfterTheNumber) {
  struct Case {
    const char* name;
    const char* second;
  };
  const Case cases[] = {
      {"report.pdf", "report 2.pdf"},
      {"archive.tar.gz", "archive.tar 2.gz"},
      {".gitignore", ".gitignore 2"},
      {"notes", "notes 2"},
      {"a.", "a 2."},
  };
  for (const auto& c : cases) {
    const SplitName split = split_import_name(c.name);
    EXPECT_EQ(import_candidate(split, 1), c.name);
    EXPECT_EQ(import_candidate(split, 2), c.second) << c.name;
  }
  EXPECT_EQ(import_candidate(split_import_name("r.pdf"), kLastImportCandidate), "r 998.pdf");
}

}  // namespace
}  // namespace orvane::vault
