#include "platform/os/sys_error.hpp"

#include <cerrno>
#include <cstring>

namespace orvane::os {

std::string system_error_text(int error_number) {
  // strerrordesc_np never consults the locale, unlike strerror, which GTK's setlocale would
  // translate.
  const char* description = strerrordesc_np(error_number);
  std::string text = description != nullptr ? description : "Unknown error";
  text += " (os error ";
  text += std::to_string(error_number);
  text += ')';
  return text;
}

std::string last_error_text() { return system_error_text(errno); }

}  // namespace orvane::os
