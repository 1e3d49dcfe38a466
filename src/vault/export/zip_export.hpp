// Packing a vault's files into "<folder name> notes.zip" in the application's cache folder.
#pragma once

#include <string>
#include <string_view>

#include "common/result.hpp"
#include "vault/paths/vault_access.hpp"  // the failures vault operations share

namespace orvane::vault {

inline constexpr const char* kNoCacheDirLead = "no cache dir: ";
inline constexpr const char* kZipFailedLead = "zip failed: ";
inline constexpr const char* kZipWriteFailedLead = "zip write failed: ";
inline constexpr const char* kZipFinishFailedLead = "zip finish failed: ";
inline constexpr const char* kNoNotesToExportText = "no notes to export";
inline constexpr const char* kEntryTooLargeText =
    "the file is 4 GiB or larger, more than a zip entry holds";
inline constexpr const char* kArchiveNameSuffix = " notes.zip";
inline constexpr const char* kUnnamedVaultName = "Orvane4";

// "<vault folder name> notes.zip", with kUnnamedVaultName for a vault without a usable last
// component (the root, a path ending in "..", a name that is not valid UTF-8).
std::string archive_file_name(std::string_view vault);

// Writes the archive of the vault's files into cache_dir (created when missing) and answers
// its path. The archive is built under a temporary name beside the target and renamed over
// it, so a failed or concurrent export never leaves a broken archive under the final name.
Result<std::string> export_vault_zip(std::string_view vault, std::string_view cache_dir);

struct ExportSettings {
  unsigned threads = 0;  // threads reading and deflating files; 0: one per core
};
Result<std::string> export_vault_zip(std::string_view vault, std::string_view cache_dir,
                                     const ExportSettings& settings);

}  // namespace orvane::vault
