/*
 * Reads and writes the one-value JSON settings file for the quick-note shortcut. Reading never
 * fails: a missing folder, an unreadable file or malformed content falls back to
 * kDefaultQuickNoteShortcut, while null means no shortcut. Writing goes through a temporary file
 * that is synced and then renamed over the real one.
 */
#include "shell/shortcut_settings.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <boost/json.hpp>
#include <cerrno>
#include <cstdio>

#include "common/utf8.hpp"
#include "platform/app/app_handle.hpp"
#include "platform/os/files.hpp"
#include "platform/os/sys_error.hpp"

namespace orvane::shell {

std::optional<std::string> shortcut_from_settings_text(std::string_view text) {
  // Checked before parsing, so only valid UTF-8 reaches the parser; invalid bytes give the default
  // rather than an error.
  if (!is_valid_utf8(text)) return kDefaultQuickNoteShortcut;
  boost::system::error_code error;
  // Strict JSON: only space, tab, CR and LF may surround the value, and nothing may follow.
  const boost::json::value value = boost::json::parse(text, error);
  if (error) return kDefaultQuickNoteShortcut;
  // An explicit null is the stored choice of no shortcut, distinct from the default that every
  // unreadable case returns.
  if (value.is_null()) return std::nullopt;
  if (value.is_string()) return std::string(value.get_string());
  return kDefaultQuickNoteShortcut;
}

std::optional<std::string> read_shortcut_settings(AppHandle& app) {
  auto folder = app.config_dir();
  if (!folder) return kDefaultQuickNoteShortcut;
  auto text = os::read_regular_file(*folder + "/" + kShortcutSettingsFileName);
  if (!text) return kDefaultQuickNoteShortcut;
  return shortcut_from_settings_text(*text);
}

Result<void> write_shortcut_settings(AppHandle& app, const std::optional<std::string>& shortcut) {
  auto folder = app.config_dir();
  if (!folder) return folder.error();
  auto created = os::create_folders(*folder);
  if (!created) return created;
  // Serializing through boost::json quotes and escapes the text, so a shortcut containing a quote
  // or backslash reads back as the same string.
  const std::string content =
      shortcut ? boost::json::serialize(boost::json::value(*shortcut)) : std::string("null");
  const std::string temp_path = *folder + "/" + kShortcutSettingsTempName;
  os::UniqueFd fd(::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd.valid()) return fail(os::last_error_text());
  auto written = os::write_all(fd.get(), content);
  if (!written) return written;
  // On disk before the rename, so a crash leaves the old file or the whole new one.
  if (::fsync(fd.get()) != 0) return fail(os::last_error_text());
  auto closed = fd.close();
  if (!closed) return closed;
  const std::string path = *folder + "/" + kShortcutSettingsFileName;
  if (std::rename(temp_path.c_str(), path.c_str()) != 0) return fail(os::last_error_text());
  return {};
}

}  // namespace orvane::shell
