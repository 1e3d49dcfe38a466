// Filling the one "{}" placeholder of a fixed text.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

inline std::string fill_placeholder(std::string_view pattern, std::string_view value) {
  std::string text(pattern);
  const auto at = text.find("{}");
  if (at != std::string::npos) text.replace(at, 2, value);
  return text;
}

}  // namespace orvane
