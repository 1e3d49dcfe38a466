/*
 * Decides whether a vault file may be opened with its desktop handler or only shown selected in
 * its folder, and hands it to a FileLauncher either way. open_vault_file runs the path guard,
 * opens the target inside the confined vault root, reads the real path back from the descriptor,
 * then tests that path's extension and, failing that, the file's first bytes. Any positive test
 * sends the file to reveal_item instead of launcher.open, and reveal_item falls back to opening
 * the parent folder.
 */
#include "vault/open_reveal/open_reveal.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <memory>

#include "common/utf8.hpp"
#include "platform/os/confined_root.hpp"
#include "platform/os/files.hpp"
#include "platform/os/sys_error.hpp"
#include "vault/paths/path_guard.hpp"
#include "vault/paths/vault_access.hpp"

namespace orvane::vault {

namespace {

// Programs, scripts, installers and launchers of every desktop the vaults may come from,
// plus the package formats that install software here.
constexpr std::string_view kRiskyExtensions[] = {
    "sh",       "app",         "zsh",    "ksh",    "csh",     "exe",     "com",      "bat",
    "cmd",      "ps1",         "vbs",    "vbe",    "wsf",     "wsh",     "hta",      "msi",
    "msp",      "run",         "jar",    "pkg",    "dmg",     "tool",    "bash",     "fish",
    "scpt",     "scptd",       "action", "bundle", "command", "desktop", "terminal", "workflow",
    "appimage", "applescript", "deb",    "rpm",
};

}  // namespace

std::optional<std::string_view> file_extension(std::string_view path) {
  // find_last_of answers npos when there is no '/', and npos + 1 wraps to 0, so the whole path is
  // the name: "run.SH" and "notes/run.SH" both give "SH".
  const std::string_view name = path.substr(path.find_last_of('/') + 1);
  const auto dot = name.find_last_of('.');
  // dot == 0 is a leading dot as in ".bashrc"; a trailing dot ("a.") passes and answers an empty
  // extension, which matches no risky entry.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  const std::string_view extension = name.substr(dot + 1);
  if (!is_valid_utf8(extension)) return std::nullopt;
  return extension;
}

bool is_risky_extension(std::string_view extension) {
  std::string lower(extension);
  for (char& c : lower) {
    // Only ASCII letters are folded, so "SH" and "Sh" match "sh"; every other byte is compared as
    // it is.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (auto risky : kRiskyExtensions) {
    if (lower == risky) return true;
  }
  return false;
}

bool starts_like_program(const std::string& path) {
  os::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd.valid()) return false;
  return starts_like_program_fd(fd.get());
}

bool starts_like_program_fd(int fd_number) {
  struct stat info {};
  if (::fstat(fd_number, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // A file with no execute bit for anyone is not counted as a program, whatever it starts with.
  if ((info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0) return false;
  std::array<char, 4> head{};
  ssize_t got = 0;
  do {
    // pread at offset 0 leaves the descriptor's file offset alone and is repeated only while a
    // signal interrupts it; a read of just two or three bytes can still match "#!".
    got = ::pread(fd_number, head.data(), head.size(), 0);
  } while (got < 0 && errno == EINTR);
  if (got >= 2 && head[0] == '#' && head[1] == '!') return true;
  return got == 4 && head[0] == '\x7f' && head[1] == 'E' && head[2] == 'L' && head[3] == 'F';
}

bool is_risky_file(const std::string& canonical_path) {
  const auto extension = file_extension(canonical_path);
  if (extension && is_risky_extension(*extension)) return true;
  return starts_like_program(canonical_path);
}

Result<void> reveal_item(FileLauncher& launcher, const std::string& path) {
  // A Result converts to true on success; any failure of the file manager falls through to opening
  // the parent folder.
  if (launcher.show_selected(path)) return {};
  std::string folder = os::parent_path(path);
  if (folder.empty()) folder = "/";
  return launcher.open(folder);
}

Result<void> open_vault_file(std::string_view vault, std::string_view path,
                             FileLauncher& launcher) {
  auto guarded = guard_and_open(vault, path);
  if (!guarded) return guarded.error();
  // What the desktop is handed is what was opened here, read back from the descriptor: the
  // page's path is not looked up again.
  os::Opened opened = guarded->root.open(guarded->relative, O_PATH);
  if (!opened.ok()) return access_error(kFileUnavailableLead, opened.error);
  auto checked = os::descriptor_path(opened.fd.get());
  if (!checked) return fail_with(kFileUnavailableLead, checked.message());
  const auto extension = file_extension(*checked);
  // The extension comes from the path read back from the descriptor, so the file that was opened
  // decides, not the name the page sent.
  bool risky = extension && is_risky_extension(*extension);
  if (!risky) {
    // O_PATH cannot read: the same file is opened again through its descriptor's entry.
    const std::string self = "/proc/self/fd/" + std::to_string(opened.fd.get());
    os::UniqueFd readable(::open(self.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    risky = readable.valid() && starts_like_program_fd(readable.get());
  }
  if (risky) return reveal_item(launcher, *checked);
  return launcher.open(*checked);
}

Result<void> reveal_vault_folder(std::string_view vault, FileLauncher& launcher) {
  // A NUL would cut the C string short and open a different, shorter path, so it is refused before
  // open.
  if (vault.find('\0') != std::string_view::npos) {
    return fail_with(kFolderUnavailableLead, os::system_error_text(EINVAL));
  }
  // O_PATH opens without needing read permission on the folder; fstat then confirms that it is a
  // directory.
  os::UniqueFd folder(::open(std::string(vault).c_str(), O_PATH | O_CLOEXEC));
  if (!folder.valid()) return fail_with(kFolderUnavailableLead, os::last_error_text());
  struct stat info {};
  if (::fstat(folder.get(), &info) != 0 || !S_ISDIR(info.st_mode)) return fail(kNotAFolderText);
  // The folder that was checked, read back from its descriptor.
  auto checked = os::descriptor_path(folder.get());
  if (!checked) return fail_with(kFolderUnavailableLead, checked.message());
  return reveal_item(launcher, *checked);
}

}  // namespace orvane::vault
