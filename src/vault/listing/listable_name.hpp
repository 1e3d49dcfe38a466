// The name rule for files the pages are shown: what listings and the zip export leave out.
#pragma once

#include <string_view>

namespace orvane::vault {

inline constexpr const char* kNodeModulesName = "node_modules";

// The last component of path (trailing '/' and "." parts looked through). Nothing (an empty
// view with found false) when the path ends in "..", is a root, or is empty.
std::string_view last_component(std::string_view path, bool& found);

// False when path has no last component, when that name is not valid UTF-8, begins with "."
// or ends with ".ntmp" (a save in progress); true otherwise. `node_modules` is not tested
// here: the listing adds that rule itself.
bool is_listable_name(std::string_view path);

}  // namespace orvane::vault
