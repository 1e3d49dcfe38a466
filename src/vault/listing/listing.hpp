// The vault listing: every file the pages can show, the places that could not be read, and
// whether the vault's folders treat names case-sensitively.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "vault/listing/listing_walk.hpp"
#include "vault/paths/vault_access.hpp"  // the failures vault operations share

namespace orvane::vault {

inline constexpr const char* kUntitledTitle = "Untitled";

struct VaultFileEntry {
  std::string path;  // vault-relative, '/'-separated
  std::uint64_t modified = 0;
  std::uint64_t size = 0;
  bool ignored = false;  // the ignore rules exclude it

  // The file's name, extension included: the last component of path, or "Untitled" when there
  // is none or it is not valid UTF-8 (names the walk never lists). Read from path rather than
  // kept beside it: a hundred thousand names would cost nearly as much memory as the paths.
  std::string_view title() const;
};

struct VaultListing {
  std::vector<VaultFileEntry> files;    // newest first; equal times in walk order
  std::vector<std::string> unreadable;  // ascending bytes, no repeats; "" is the vault folder
  std::optional<bool> case_sensitive;   // nothing when undetermined or when folders disagree
  bool root_readable = false;
};

// Lists the vault folder (the text the page sent, used unchanged). Fails only when that path
// names nothing ("vault not found: " + vault) or not a folder ("vault is not a directory: "
// + vault); every other trouble lands in `unreadable`.
Result<VaultListing> list_vault(std::string_view vault);
Result<VaultListing> list_vault(std::string_view vault, const WalkSettings& settings);

// {"files":[{"path","title","modified","size","ignored"}...],"unreadable":[...],
//  "caseSensitive":true|false|null,"rootReadable":bool}, as JSON text written straight into
// one buffer sized from the entries (a listing can be a hundred thousand records, which as a
// value tree would cost several times the text's size and time).
std::string to_json_text(const VaultListing& listing);

}  // namespace orvane::vault
