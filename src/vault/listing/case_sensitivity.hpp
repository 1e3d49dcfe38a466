// Whether a folder treats names case-sensitively.
//
// Linux knows two ways of folding case: a folder carrying the case-folding attribute (ext4,
// f2fs and tmpfs can set it on empty folders), and file systems that fold every name (FAT,
// exFAT, NTFS, HFS+). A folder on neither is case-sensitive; when the attribute cannot be
// queried the answer is undetermined.
#pragma once

#include <optional>
#include <string_view>

namespace orvane::vault {

enum class CaseSensitivity { sensitive, insensitive, undetermined };

CaseSensitivity probe_case_sensitivity(std::string_view folder);
// The same for a folder already open (any descriptor that allows ioctl, not O_PATH).
CaseSensitivity probe_case_sensitivity_fd(int folder_fd);

// The decision itself: the file system's type (nothing when statfs failed) and the folder's
// attribute flags (nothing when FS_IOC_GETFLAGS failed).
CaseSensitivity classify_case_sensitivity(std::optional<long> file_system_type,
                                          std::optional<unsigned> folder_flags);

// File systems whose every name is compared without case, by their statfs magic.
bool folds_case_as_a_whole(long file_system_type);

}  // namespace orvane::vault
