// What lies under a name: whether anything is there, and whether two names are one file.
// Identity is the device and inode, never the path text, so two spellings of one entry on
// a case-insensitive folder are recognised as the same file.
#pragma once

#include <string>

namespace orvane::vault {

// The metadata of path can be read, links followed.
bool path_exists(const std::string& path);

// Anything at all is under the name, a dangling link included.
bool entry_exists(const std::string& path);

// Both names lead, links followed, to one file.
bool same_file(const std::string& a, const std::string& b);

// Both names are one directory entry (links not followed): a hard link or another letter
// case of the same name on a case-insensitive folder.
bool same_entry(const std::string& a, const std::string& b);

// The same two tests for names in a folder already open.
bool entry_exists_at(int folder, const std::string& name);
bool same_entry_at(int folder, const std::string& a, const std::string& b);

// path names a folder, links followed.
bool is_folder(const std::string& path);

}  // namespace orvane::vault
