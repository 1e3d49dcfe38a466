// Reading settings from git's configuration files, as far as the ignore rules need them: the
// user's `core.excludesFile`.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::vault::ignore {

// One "key = value" line of a config file, named as git names it: "section.key" or
// "section.subsection.key", with section and key lower-cased (git treats them
// case-insensitively) and a quoted subsection as written. A key without "=" has no value.
struct ConfigEntry {
  std::string name;
  std::optional<std::string> value;
};

// The entries of one config file's text, in file order, with git's syntax: comments after
// '#' or ';', quoted values, the escapes \" \\ \n \t \b, and '\' line continuation. Reading
// stops at the first malformed line; the entries before it are kept.
std::vector<ConfigEntry> parse_git_config(std::string_view text);

// Where git looks for the user's files, taken from the environment once per walk.
struct GitUserFiles {
  std::optional<std::string> home;             // $HOME
  std::optional<std::string> xdg_config_home;  // $XDG_CONFIG_HOME
  std::optional<std::string> config_global;    // $GIT_CONFIG_GLOBAL

  static GitUserFiles from_environment();

  // The user's config files in the order git reads them (later ones win):
  // $GIT_CONFIG_GLOBAL alone when it is set, else the XDG file
  // ($XDG_CONFIG_HOME/git/config, or ~/.config/git/config) and then ~/.gitconfig.
  std::vector<std::string> config_files() const;

  // git's default place for the global excludes file: $XDG_CONFIG_HOME/git/ignore, else
  // ~/.config/git/ignore; nothing without either variable.
  std::optional<std::string> default_excludes_file() const;
};

// Expands a leading "~/" (or a lone "~") to the home folder and "~user/" to that user's,
// as git does for path settings. Nothing when the home folder is not known.
std::optional<std::string> expand_git_path(std::string_view value, const GitUserFiles& user);

// The global excludes file git would use: the last `core.excludesFile` of the user's config
// files (their `[include] path` files followed, as git does), else the default place.
// Nothing when neither applies. A relative value is left relative: git reads it from the
// repository's top folder.
std::optional<std::string> global_excludes_file(const GitUserFiles& user);

}  // namespace orvane::vault::ignore
