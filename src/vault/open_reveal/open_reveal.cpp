#include "vault/open_reveal/open_reveal.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <memory>

#include "common/utf8.hpp"
#include "platform/os/files.hpp"
#include "platform/os/sys_error.hpp"
#include "vault/paths/path_guard.hpp"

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

Result<std::string> canonical_path(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return fail(os::last_error_text());
  return std::string(resolved.get());
}

}  // namespace

std::optional<std::string_view> file_extension(std::string_view path) {
  const std::string_view name = path.substr(path.find_last_of('/') + 1);
  const auto dot = name.find_last_of('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  const std::string_view extension = name.substr(dot + 1);
  if (!is_valid_utf8(extension)) return std::nullopt;
  return extension;
}

bool is_risky_extension(std::string_view extension) {
  std::string lower(extension);
  for (char& c : lower) {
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
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if ((info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0) return false;
  std::array<char, 4> head{};
  ssize_t got = 0;
  do {
    got = ::read(fd.get(), head.data(), head.size());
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
  if (launcher.show_selected(path)) return {};
  std::string folder = os::parent_path(path);
  if (folder.empty()) folder = "/";
  return launcher.open(folder);
}

Result<void> open_vault_file(std::string_view vault, std::string_view path,
                             FileLauncher& launcher) {
  auto resolved = guard_vault_path(vault, path);
  if (!resolved) return resolved.error();
  auto canonical = canonical_path(*resolved);
  if (!canonical) return fail_with(kFileUnavailableLead, canonical.message());
  if (is_risky_file(*canonical)) return reveal_item(launcher, *canonical);
  return launcher.open(*canonical);
}

Result<void> reveal_vault_folder(std::string_view vault, FileLauncher& launcher) {
  if (vault.find('\0') != std::string_view::npos) {
    return fail_with(kFolderUnavailableLead, os::system_error_text(EINVAL));
  }
  auto canonical = canonical_path(std::string(vault));
  if (!canonical) return fail_with(kFolderUnavailableLead, canonical.message());
  auto info = os::stat_path(*canonical);
  if (!info || !S_ISDIR(info->st_mode)) return fail(kNotAFolderText);
  return reveal_item(launcher, *canonical);
}

}  // namespace orvane::vault
