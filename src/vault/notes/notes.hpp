// Reading and saving notes: the text and its time, and saves that never leave a note
// half-written.
#pragma once

#include <boost/json/value.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace orvane::vault {

inline constexpr const char* kReadFailedLead = "read failed: ";
inline constexpr const char* kNotUtf8Text = "stream did not contain valid UTF-8";
inline constexpr const char* kStatFailedLead = "stat failed: ";
inline constexpr const char* kConflictLead = "conflict:";
inline constexpr const char* kMkdirFailedLead = "mkdir failed: ";
inline constexpr const char* kTmpWriteFailedLead = "tmp write failed: ";
inline constexpr const char* kRenameFailedLead = "rename failed: ";
inline constexpr const char* kStatAfterWriteFailedLead = "stat after write failed: ";
inline constexpr const char* kWriteVaultFolderText = "cannot write to the vault folder itself";
inline constexpr const char* kTempSuffix = ".ntmp";
// The largest file a read answers (1 GiB): a page cannot take a string or a buffer near the
// 2 GiB that its engine and the JSON reply top out at. A larger one fails with "read failed:
// file too large (<n> bytes)".
inline constexpr std::uint64_t kMaxReadBytes = std::uint64_t{1} << 30;

struct NoteContent {
  std::string path;  // exactly as the page sent it
  std::string markdown;
  std::uint64_t modified = 0;
};

boost::json::value to_json(const NoteContent& note);

Result<NoteContent> read_note(std::string_view vault, std::string_view path);

// A note larger than this (4 MB) is not put into a JSON answer: escaping it, and parsing it
// again in the page, held both ends up for a quarter of a second at 50 MB. The JSON read
// answers its size instead, and its text comes as bytes (`note_text_bytes`).
inline constexpr std::uint64_t kJsonNoteMaxBytes = 4'000'000;

// The size of the note's file in bytes, without reading it.
Result<std::uint64_t> note_size(std::string_view vault, std::string_view path);

// What the JSON read answers for a note over kJsonNoteMaxBytes: {"path", "size"}.
boost::json::value large_note_json(std::string_view path, std::uint64_t size);

// The note as one byte string: its time in decimal digits, a line feed, then its text as read.
std::string note_text_bytes(const NoteContent& note);

// Saves the note through "<name>.ntmp" beside it and answers its new time. The note's folder
// is locked (flock) for the whole save, so two processes saving one note never remove each
// other's temporary file, and a success means this save's text is the note. With expected
// given, a note changed on disk later than expected is refused with "conflict:<ms>".
Result<std::uint64_t> write_note(std::string_view vault, std::string_view path,
                                 std::string_view markdown, std::optional<std::uint64_t> expected);

// Any vault file's bytes.
Result<std::string> read_vault_bytes(std::string_view vault, std::string_view path);

}  // namespace orvane::vault
