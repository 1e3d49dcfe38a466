#include <gtest/gtest.h>

#include "common/utf8.hpp"

namespace orvane {
namespace {

TEST(Utf8Lossy, ReplacesEachMaximalInvalidRunOnce) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"", ""},
      {"plain ascii", "plain ascii"},
      {"K\xC3\xB6ln \xE2\x82\xAC \xF0\x9F\x93\x9D", "K\xC3\xB6ln \xE2\x82\xAC \xF0\x9F\x93\x9D"},
      {"a\xFFz", "a" + fffd + "z"},
      {"a\xE2\x82z", "a" + fffd + "z"},      // a cut-short sequence is one replacement
      {"\xE2\x82", fffd},                    // cut short by the end
      {"\xC0\xAF", fffd + fffd},             // overlong lead: each byte on its own
      {"\xED\xA0\x80", fffd + fffd + fffd},  // a surrogate is no prefix of anything valid
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // above U+10FFFF
      {"\x80\x80", fffd + fffd},                        // stray continuation bytes
      {"\xF0\x9F\x93", fffd},
      {std::string("nul\0in", 6), std::string("nul\0in", 6)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_lossy(c.in), c.out) << testing::PrintToString(c.in);
  }
}

}  // namespace
}  // namespace orvane
