/*
 * Finds the global excludes file git would use by parsing the user's git config files.
 * global_excludes_file takes the file list from GitUserFiles. scan_config_file parses each file
 * with ConfigReader, follows include.path entries recursively, and keeps the last
 * core.excludesfile value seen across all files. ConfigReader reads the text one character at a
 * time through next(). It builds each entry's name from the lower-cased section held in base_ plus
 * the key. Path values pass through expand_git_path, which resolves "~" forms from the home folder
 * or the password database.
 */
#include "vault/ignore/git_config.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/os/files.hpp"

namespace orvane::vault::ignore {

namespace {

constexpr int kMaxIncludeDepth = 10;  // git's own limit on nested includes

bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_key_char(int c) { return is_alpha(c) || (c >= '0' && c <= '9') || c == '-'; }
char lower(int c) { return static_cast<char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c); }

// A character reader over the text, as git reads a config file: "\r\n" counts as one line
// feed, and the end of the text reads as a final line feed.
class ConfigReader {
 public:
  explicit ConfigReader(std::string_view text) : text_(text) {
    // A leading UTF-8 byte order mark is dropped so that it does not read as a malformed first
    // line.
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") text_.remove_prefix(3);
  }

  std::vector<ConfigEntry> read() {
    std::vector<ConfigEntry> entries;
    bool comment = false;
    for (;;) {
      const int c = next();
      if (c == '\n') {
        // next() reports the end of the text as a last line feed with eof_ set, so the loop ends
        // only after the final line is handled.
        if (eof_) break;
        comment = false;
        continue;
      }
      if (comment || is_space(c)) continue;
      if (c == '#' || c == ';') {
        comment = true;
        continue;
      }
      if (c == '[') {
        base_.clear();
        // A header resets the prefix: "[core]" leaves base_ as "core.", so a following
        // "excludesFile" key becomes "core.excludesfile". An unclosed or empty header ends
        // reading.
        if (!read_section_name() || base_.empty()) break;
        base_ += '.';
        continue;
      }
      if (!is_alpha(c)) break;  // malformed: git refuses the file from here on
      ConfigEntry entry;
      entry.name = base_;
      entry.name += lower(c);
      if (!read_entry(entry)) break;
      entries.push_back(std::move(entry));
    }
    return entries;
  }

 private:
  int next() {
    // Past the end, every call keeps answering '\n', so each loop that waits for a line feed is
    // certain to stop.
    if (pos_ >= text_.size()) {
      eof_ = true;
      return '\n';
    }
    const char c = text_[pos_++];
    if (c == '\r' && pos_ < text_.size() && text_[pos_] == '\n') {
      ++pos_;
      return '\n';
    }
    return static_cast<unsigned char>(c);
  }

  // "[section]", "[section "subsection"]", or the old "[section.subsection]" (all lower-cased).
  bool read_section_name() {
    for (;;) {
      const int c = next();
      if (eof_) return false;
      if (c == ']') return true;
      // White space after the name can only lead into a quoted subsection, so "[remote "origin"]"
      // gives the prefix "remote.origin".
      if (is_space(c)) return read_quoted_subsection();
      if (!is_key_char(c) && c != '.') return false;
      base_ += lower(c);
    }
  }

  bool read_quoted_subsection() {
    int c = next();
    while (is_space(c) && !eof_) c = next();
    if (c != '"') return false;
    base_ += '.';
    for (;;) {
      c = next();
      // A subsection cannot cross a line. A backslash makes the next character literal, so \" adds
      // a quote to the name.
      if (c == '\n') return false;
      if (c == '"') break;
      if (c == '\\') {
        c = next();
        if (c == '\n') return false;
      }
      base_ += static_cast<char>(c);
    }
    return next() == ']';
  }

  bool read_entry(ConfigEntry& entry) {
    int c = 0;
    for (;;) {
      c = next();
      // Letters, digits and '-' make up a key; the first other character ends it and is then
      // looked at as the separator.
      if (eof_ || !is_key_char(c)) break;
      entry.name += lower(c);
    }
    while (c == ' ' || c == '\t') c = next();
    if (c == '\n') return true;  // a key alone: boolean true, no value
    if (c != '=') return false;
    std::string value;
    if (!read_value(value)) return false;
    entry.value = std::move(value);
    return true;
  }

  // Unquoted runs of white space inside a value become that many spaces; leading and
  // trailing ones vanish.
  bool read_value(std::string& value) {
    bool quoted = false;
    bool comment = false;
    std::size_t spaces = 0;
    for (;;) {
      int c = next();
      if (c == '\n') return !quoted;
      if (comment) continue;
      if (is_space(c) && !quoted) {
        // Counted spaces are written out only before the next kept character. A run before the end
        // of the line or before a comment is therefore never added.
        if (!value.empty()) ++spaces;
        continue;
      }
      if (!quoted && (c == ';' || c == '#')) {
        comment = true;
        continue;
      }
      value.append(spaces, ' ');
      spaces = 0;
      if (c == '\\') {
        c = next();
        switch (c) {
          case '\n':
            continue;  // line continuation
          case 't':
            c = '\t';
            break;
          case 'b':
            c = '\b';
            break;
          case 'n':
            c = '\n';
            break;
          case '\\':
          case '"':
            break;
          default:
            // Any other escape is a syntax error and stops reading the file, keeping the entries
            // read so far.
            return false;
        }
        value += static_cast<char>(c);
        continue;
      }
      if (c == '"') {
        // Quote marks only switch quoting and are not kept; inside them, white space, '#' and ';'
        // are taken literally.
        quoted = !quoted;
        continue;
      }
      value += static_cast<char>(c);
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  bool eof_ = false;
  std::string base_;
};

std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  // A name with no slash lies in the current folder; "/x" gives "/" rather than an empty folder.
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string joined(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

// Follows one config file and its includes, keeping the last excludesFile value seen.
void scan_config_file(const std::string& path, const GitUserFiles& user, int depth,
                      std::optional<std::string>& excludes) {
  // The depth bound also ends include cycles: a file that includes itself is read eleven times
  // (depths 0 to 10), then the recursion stops.
  if (depth > kMaxIncludeDepth) return;
  auto text = os::read_regular_file(path);
  // A config file that is missing or cannot be read adds nothing.
  if (!text) return;
  for (auto& entry : parse_git_config(*text)) {
    // A key given alone has no value and cannot name a path, so it is passed over.
    if (!entry.value) continue;
    if (entry.name == "core.excludesfile") {
      // A path that cannot be expanded leaves the setting unusable, as git reports it.
      excludes = expand_git_path(*entry.value, user).value_or(std::string());
    } else if (entry.name == "include.path") {
      auto included = expand_git_path(*entry.value, user);
      if (!included || included->empty()) continue;
      // A relative include path is taken from the including file's folder, not from the process's
      // working folder.
      if (included->front() != '/') included = joined(folder_of(path), *included);
      scan_config_file(*included, user, depth + 1, excludes);
    }
  }
}

}  // namespace

std::vector<ConfigEntry> parse_git_config(std::string_view text) {
  return ConfigReader(text).read();
}

GitUserFiles GitUserFiles::from_environment() {
  GitUserFiles user;
  user.home = env("HOME");
  user.xdg_config_home = env("XDG_CONFIG_HOME");
  user.config_global = env("GIT_CONFIG_GLOBAL");
  return user;
}

std::vector<std::string> GitUserFiles::config_files() const {
  // A set GIT_CONFIG_GLOBAL replaces both usual files, even when it is empty.
  if (config_global) return {*config_global};
  std::vector<std::string> files;
  // An empty XDG_CONFIG_HOME counts as unset and falls back to the file under HOME.
  if (xdg_config_home && !xdg_config_home->empty()) {
    files.push_back(*xdg_config_home + "/git/config");
  } else if (home) {
    files.push_back(*home + "/.config/git/config");
  }
  if (home) files.push_back(*home + "/.gitconfig");
  return files;
}

std::optional<std::string> GitUserFiles::default_excludes_file() const {
  if (xdg_config_home && !xdg_config_home->empty()) return *xdg_config_home + "/git/ignore";
  if (home) return *home + "/.config/git/ignore";
  return std::nullopt;
}

std::optional<std::string> expand_git_path(std::string_view value, const GitUserFiles& user) {
  if (value.empty() || value.front() != '~') return std::string(value);
  const auto slash = value.find('/');
  const std::string_view name =
      value.substr(1, slash == std::string_view::npos ? value.npos : slash - 1);
  const std::string_view rest =
      slash == std::string_view::npos ? std::string_view() : value.substr(slash);
  if (name.empty()) {
    if (!user.home) return std::nullopt;
    return *user.home + std::string(rest);
  }
  // The reentrant lookup: several walks may run at once.
  struct passwd entry {};
  struct passwd* found = nullptr;
  // The user entry's strings must fit in 16 KiB; a lookup that needs more fails, and the path
  // counts as unknown.
  std::vector<char> buffer(16384);
  if (getpwnam_r(std::string(name).c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr) {
    return std::nullopt;
  }
  return std::string(found->pw_dir) + std::string(rest);
}

std::optional<std::string> global_excludes_file(const GitUserFiles& user) {
  std::optional<std::string> setting;
  for (const auto& file : user.config_files()) scan_config_file(file, user, 0, setting);
  // When no config file sets the value, git's default place is used. A value that was seen but
  // expanded to nothing turns the file off.
  if (!setting) return user.default_excludes_file();
  if (setting->empty()) return std::nullopt;
  return setting;
}

}  // namespace orvane::vault::ignore
