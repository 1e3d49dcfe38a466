// Handing a vault file or the vault folder to the desktop: a file opens in the application
// the desktop associates with it, and anything that would run a program when opened is
// shown selected in its folder instead.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "vault/paths/canonical_path.hpp"  // kFolderUnavailableLead, kNotAFolderText

namespace orvane::vault {

inline constexpr const char* kFileUnavailableLead = "file unavailable: ";
inline constexpr const char* kOpenFailedLead = "open failed: ";

// The desktop's side of opening: what actually starts the handler or the file manager.
// Failures carry kOpenFailedLead and the desktop's own reason.
class FileLauncher {
 public:
  virtual ~FileLauncher() = default;
  // Opens the file or folder with the desktop's default application for it. Never runs
  // the file itself.
  virtual Result<void> open(const std::string& path) = 0;
  // Asks the file manager to show the item selected in its folder.
  virtual Result<void> show_selected(const std::string& path) = 0;
};

// The text after the last '.' of the path's last component; none when there is no '.', the
// only '.' leads the name (".bashrc"), or the text is not valid UTF-8.
std::optional<std::string_view> file_extension(std::string_view path);

// Extensions of programs and scripts, compared after ASCII lower-casing.
bool is_risky_extension(std::string_view extension);

// A file with an execute bit whose first bytes mark a program: an ELF header or "#!".
bool starts_like_program(const std::string& path);
bool starts_like_program_fd(int fd);

// What would run a program when opened: a risky extension or an executable program file.
bool is_risky_file(const std::string& canonical_path);

// Shows the item selected; when no file manager answers, opens its folder instead.
Result<void> reveal_item(FileLauncher& launcher, const std::string& path);

// Opens a vault file (or folder) through the path guard; a risky file is revealed instead.
Result<void> open_vault_file(std::string_view vault, std::string_view path, FileLauncher& launcher);

// Shows the vault folder selected in the folder that holds it.
Result<void> reveal_vault_folder(std::string_view vault, FileLauncher& launcher);

}  // namespace orvane::vault
