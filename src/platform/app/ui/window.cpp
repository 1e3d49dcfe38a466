/*
 * Accepts a label of 1 to 128 bytes, each an ASCII letter, digit, '-', '_', '/' or ':'; an empty
 * label fails.
 */
#include "platform/app/ui/window.hpp"

namespace orvane {

bool is_valid_window_label(std::string_view label) {
  if (label.empty() || label.size() > 128) return false;
  for (const char c : label) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '/' || c == ':';
    if (!allowed) return false;
  }
  return true;
}

}  // namespace orvane
