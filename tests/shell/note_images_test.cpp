/*
 * Tests the image helpers used in conversion. image_vault_path maps an image address to a path
 * inside the note's folder root, and image_media_type tells the kind of image from its leading
 * bytes. data_address builds a base64 data address, embed_images rewrites a pandoc JSON tree
 * through a lookup callback, and folder_image_lookup joins these against real files. Relative
 * addresses resolve from the note's own folder (Work for Work/Plan.md), and any result outside the
 * root is nullopt.
 */
#include "shell/note_images.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/json.hpp>
#include <map>

#include "support/temp_dir.hpp"

namespace orvane {
namespace {

using shell::NoteLocation;

TEST(ImageVaultPath, OnlyFilesInsideTheNotesFolderRoot) {
  // Relative addresses start from Work, the folder holding the note.
  const NoteLocation note{"/home/u/Notes", "Work/Plan.md"};
  struct Case {
    const char* address;
    std::optional<std::string> expected;
  };
  // Percent escapes are decoded, a query or fragment is dropped, and backslashes act as
  // separators. Absolute paths and file addresses with an empty host or localhost are taken only
  // under the root, and "../shared" climbs from Work to the root while staying inside. The root
  // itself, a sibling folder sharing its prefix, escapes decoding to ".." or a zero byte, other
  // hosts, other schemes and the empty address are refused.
  const Case cases[] = {
      {"dot.png", "Work/dot.png"},
      {"./img/dot.png", "Work/img/dot.png"},
      {"../shared/dot.png", "shared/dot.png"},
      {"img/../dot.png", "Work/dot.png"},
      {"my%20dot.png", "Work/my dot.png"},
      {"dot.png?v=2#frag", "Work/dot.png"},
      {"img\\dot.png", "Work/img/dot.png"},
      {"/home/u/Notes/shared/dot.png", "shared/dot.png"},
      {"/home/u/Notes//shared/./dot.png", "shared/dot.png"},
      {"file:///home/u/Notes/shared/dot.png", "shared/dot.png"},
      {"file://localhost/home/u/Notes/a%20b.png", "a b.png"},
      // Leaving the root, by any spelling.
      {"../../secret.png", std::nullopt},
      {"../..", std::nullopt},
      {"/home/u/Notes/../secret.png", std::nullopt},
      {"/home/u/Notes", std::nullopt},
      {"/home/u/Notes-other/dot.png", std::nullopt},
      {"/home/someone/secret.png", std::nullopt},
      {"/etc/passwd", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"file://elsewhere/home/u/Notes/dot.png", std::nullopt},
      {"%2e%2e/%2e%2e/secret.png", std::nullopt},
      {"a%00b.png", std::nullopt},
      // Remote and other addresses are never fetched.
      {"https://example.com/x.png", std::nullopt},
      {"HTTP://example.com/x.png", std::nullopt},
      {"//example.com/x.png", std::nullopt},
      {"\\\\server\\share\\x.png", std::nullopt},
      {"data:image/png;base64,iVBORw0KGgo=", std::nullopt},
      {"attachment://abc", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shell::image_vault_path(c.address, note), c.expected) << c.address;
  }
  // A note at the top of its root, and a root named with a trailing slash.
  EXPECT_EQ(shell::image_vault_path("dot.png", {"/r", "Top.md"}), "dot.png");
  EXPECT_EQ(shell::image_vault_path("../dot.png", {"/r", "Top.md"}), std::nullopt);
  EXPECT_EQ(shell::image_vault_path("/r/dot.png", {"/r/", "Top.md"}), "dot.png");
}

TEST(ImageMediaType, ToldByTheFirstBytes) {
  // Only the leading bytes decide. An SVG may follow a byte order mark, spaces and an XML
  // declaration. A cut-off signature, a RIFF file that is not WEBP, HTML without an svg element,
  // and empty input all give nullopt.
  const std::pair<std::string, std::optional<std::string_view>> cases[] = {
      {std::string("\x89PNG\r\n\x1A\n\0\0", 10), "image/png"},
      {"\xFF\xD8\xFF\xE0rest", "image/jpeg"},
      {"GIF89a...", "image/gif"},
      {"GIF87a...", "image/gif"},
      {std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), "image/webp"},
      {"<svg xmlns=\"http://www.w3.org/2000/svg\"/>", "image/svg+xml"},
      {"\xEF\xBB\xBF  <?xml version=\"1.0\"?>\n<svg/>", "image/svg+xml"},
      {"root:x:0:0:root:/root:/bin/bash\n", std::nullopt},
      {"<html><body>no drawing</body></html>", std::nullopt},
      {"\x89PNG", std::nullopt},
      {std::string("RIFF\x10\0\0\0WAVEfmt ", 16), std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [bytes, expected] : cases) {
    EXPECT_EQ(shell::image_media_type(bytes), expected) << bytes;
  }
}

TEST(DataAddress, Base64OfTheBytes) {
  // Empty bytes give the bare prefix. "a" encodes to YQ== and "abcd" to YWJjZA==.
  EXPECT_EQ(shell::data_address("image/gif", ""), "data:image/gif;base64,");
  EXPECT_EQ(shell::data_address("image/png", "a"), "data:image/png;base64,YQ==");
  EXPECT_EQ(shell::data_address("image/png", "abcd"), "data:image/png;base64,YWJjZA==");
  // Longer than one piece of the encoder: the pieces join without padding between them.
  const std::string long_bytes((3u << 20) + 2, 'x');
  const std::string encoded = shell::data_address("t", long_bytes);
  EXPECT_EQ(encoded.size(),
            std::string("data:t;base64,").size() + 4 * ((long_bytes.size() + 2) / 3));
  EXPECT_EQ(encoded.find('='), encoded.size() - 1);
}

// An image node as pandoc writes it.
boost::json::object image(const char* address, boost::json::array alt) {
  return {
      {"t", "Image"},
      {"c", boost::json::array{boost::json::array{"", boost::json::array{}, boost::json::array{}},
                               alt, boost::json::array{address, ""}}}};
}
boost::json::object str(const char* text) { return {{"t", "Str"}, {"c", text}}; }
boost::json::object span(boost::json::array inlines) {
  return {{"t", "Span"},
          {"c", boost::json::array{
                    boost::json::array{"", boost::json::array{}, boost::json::array{}}, inlines}}};
}
boost::json::object para(boost::json::array inlines) { return {{"t", "Para"}, {"c", inlines}}; }

TEST(EmbedImages, KnownImagesGetTheirDataAndTheRestBecomeText) {
  // Inside a link and inside another image's description too.
  const boost::json::object tree{
      {"pandoc-api-version", boost::json::array{1, 23, 1}},
      {"meta", boost::json::object{}},
      {"blocks",
       boost::json::array{
           para({image("dot.png", {str("Dot")}), image("/etc/passwd", {}),
                 image("https://example.com/x.png", {str("remote")})}),
           para({{{"t", "Link"},
                  {"c", boost::json::array{boost::json::array{"", boost::json::array{},
                                                              boost::json::array{}},
                                           boost::json::array{image("gone.png", {str("gone")})},
                                           boost::json::array{"https://example.com", ""}}}}}),
           para({image("outer.png", {image("dot.png", {str("inner")})})}),
       }}};
  // Only dot.png is known to the lookup; every other address gets nullopt.
  const std::map<std::string, std::string> known{{"dot.png", "data:image/png;base64,AA=="}};
  std::vector<std::string> asked;
  // The callback records every address it is asked for, so the test can check that each image,
  // nested ones included, is looked up.
  auto rewritten = shell::embed_images(boost::json::serialize(tree), [&](std::string_view address) {
    asked.emplace_back(address);
    const auto found = known.find(std::string(address));
    return found == known.end() ? std::nullopt : std::optional<std::string>(found->second);
  });
  ASSERT_TRUE(rewritten) << rewritten.message();

  // A known image keeps its node with the data address as its target. An unknown one becomes a
  // Span of its description, or of its address as a Str when the description is empty. The unknown
  // outer image becomes a Span that still holds the inner image, which was embedded.
  const boost::json::value expected = boost::json::object{
      {"pandoc-api-version", boost::json::array{1, 23, 1}},
      {"meta", boost::json::object{}},
      {"blocks",
       boost::json::array{
           para({image("data:image/png;base64,AA==", {str("Dot")}), span({str("/etc/passwd")}),
                 span({str("remote")})}),
           para({{{"t", "Link"},
                  {"c", boost::json::array{boost::json::array{"", boost::json::array{},
                                                              boost::json::array{}},
                                           boost::json::array{span({str("gone")})},
                                           boost::json::array{"https://example.com", ""}}}}}),
           para({span({image("data:image/png;base64,AA==", {str("inner")})})}),
       }}};
  EXPECT_EQ(boost::json::parse(*rewritten), expected);
  // Sorted because the walk order is not part of the contract. dot.png appears twice because it
  // occurs twice in the tree.
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, (std::vector<std::string>{"/etc/passwd", "dot.png", "dot.png", "gone.png",
                                             "https://example.com/x.png", "outer.png"}));
}

TEST(EmbedImages, DeepTreesAndBrokenOnes) {
  // Wraps one image in depth nested arrays, e.g. depth 2 gives [[{...}]].
  const auto nested = [](int depth) {
    std::string tree(depth, '[');
    tree += R"({"t":"Image","c":[["",[],[]],[],["x.png",""]]})";
    tree += std::string(depth, ']');
    return tree;
  };
  // Refuses every address, so each image becomes text.
  const auto none = [](std::string_view) { return std::optional<std::string>(); };
  // A thousand levels, deeper than any note's lists and quotes, are walked.
  auto rewritten = shell::embed_images(nested(1000), none);
  ASSERT_TRUE(rewritten) << rewritten.message();
  EXPECT_NE(rewritten->find(R"({"t":"Span","c":[["",[],[]],[{"t":"Str","c":"x.png"}]]})"),
            std::string::npos);
  // Far deeper is refused with a message, not a stack overflow.
  for (const std::string& tree : {nested(200000), std::string("{\"blocks\":[")}) {
    auto refused = shell::embed_images(tree, none);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.message().starts_with(shell::kUnreadableTreeLead)) << refused.message();
  }
}

// Sets up real files: words.png holds no image bytes, and link.png and out are links leading
// outside Notes. Those, a missing file, a climbing path and absolute or file addresses outside the
// root all give nullopt, so links are not followed out of the root.
TEST(FolderImageLookup, ReadsOnlyImagesInsideTheRoot) {
  testing::TempDir place;
  const std::string png("\x89PNG\r\n\x1A\nrest", 12);
  place.write("Notes/Work/dot.png", png);
  place.write("Notes/Work/words.png", "not an image at all");
  const std::string secret = place.write("outside/secret.png", png);
  ASSERT_EQ(::symlink(secret.c_str(), place.at("Notes/Work/link.png").c_str()), 0);
  ASSERT_EQ(::symlink(place.at("outside").c_str(), place.at("Notes/Work/out").c_str()), 0);

  const auto lookup = shell::folder_image_lookup(NoteLocation{place.at("Notes"), "Work/Plan.md"});
  EXPECT_EQ(lookup("dot.png"), shell::data_address("image/png", png));
  EXPECT_EQ(lookup(place.at("Notes/Work/dot.png")), shell::data_address("image/png", png));
  const std::vector<std::string> refused{
      "words.png", "gone.png",        "link.png", "out/secret.png", "../../outside/secret.png",
      secret,      "file://" + secret};
  for (const auto& address : refused) {
    EXPECT_EQ(lookup(address), std::nullopt) << address;
  }
  // A note outside every folder root takes no file at all.
  EXPECT_EQ(shell::folder_image_lookup(std::nullopt)(place.at("Notes/Work/dot.png")), std::nullopt);
}

}  // namespace
}  // namespace orvane
