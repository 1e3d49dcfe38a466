// One URI parsed by uriparser, its members freed on every way out, and the reading of its text
// ranges (a range the URI does not have is absent, not empty).
#pragma once

#include <uriparser/Uri.h>

#include <cstddef>
#include <string_view>

namespace orvane {

class ParsedUri {
 public:
  ParsedUri() = default;
  ParsedUri(const ParsedUri&) = delete;
  ParsedUri& operator=(const ParsedUri&) = delete;
  ~ParsedUri() { uriFreeUriMembersA(&uri_); }
  UriUriA* get() { return &uri_; }

 private:
  UriUriA uri_{};
};

inline std::string_view range_text(const UriTextRangeA& range) {
  if (range.first == nullptr || range.afterLast == nullptr) return {};
  return {range.first, static_cast<std::size_t>(range.afterLast - range.first)};
}

inline bool range_present(const UriTextRangeA& range) { return range.first != nullptr; }

}  // namespace orvane
