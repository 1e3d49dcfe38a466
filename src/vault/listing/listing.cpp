#include "vault/listing/listing.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "common/json_text.hpp"
#include "common/utf8.hpp"
#include "vault/paths/vault_relative_path.hpp"

namespace orvane::vault {

namespace {

std::optional<bool> as_json_case(CaseSensitivity answer) {
  switch (answer) {
    case CaseSensitivity::sensitive:
      return true;
    case CaseSensitivity::insensitive:
      return false;
    case CaseSensitivity::undetermined:
      break;
  }
  return std::nullopt;
}

// Newest first, equal times in walk order. Sorting small keys and moving each entry once is
// several times cheaper than a stable sort that moves whole entries at every merge step.
void sort_newest_first(std::vector<VaultFileEntry>& files) {
  struct Key {
    std::uint64_t modified;
    std::uint32_t index;
  };
  std::vector<Key> keys;
  keys.reserve(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    keys.push_back(Key{files[i].modified, static_cast<std::uint32_t>(i)});
  }
  std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    return a.modified != b.modified ? a.modified > b.modified : a.index < b.index;
  });
  std::vector<VaultFileEntry> sorted;
  sorted.reserve(files.size());
  for (const Key& key : keys) sorted.push_back(std::move(files[key.index]));
  files = std::move(sorted);
}

}  // namespace

// The walk's paths are plain: components joined by single '/'s.
std::string_view VaultFileEntry::title() const {
  const std::string_view name = std::string_view(path).substr(path.rfind('/') + 1);
  if (name.empty() || !is_valid_utf8(name)) return kUntitledTitle;
  return name;
}

Result<VaultListing> list_vault(std::string_view vault) {
  return list_vault(vault, WalkSettings{});
}

Result<VaultListing> list_vault(std::string_view vault, const WalkSettings& settings) {
  // A NUL would cut the path short and name some other folder.
  struct stat info {};
  if (vault.find('\0') != std::string_view::npos ||
      ::stat(std::string(vault).c_str(), &info) != 0) {
    return fail_with(kVaultNotFoundLead, vault);
  }
  if (!S_ISDIR(info.st_mode)) return fail_with(kVaultNotDirectoryLead, vault);

  VaultListing listing;
  // Room for exactly the files found, so the records are not moved and the list's memory is
  // not left half empty by its growth.
  WalkSettings counted = settings;
  counted.on_file_count = [&](std::size_t files) {
    listing.files.reserve(files);
    if (settings.on_file_count) settings.on_file_count(files);
  };
  const WalkSummary summary = walk_vault(vault, counted, [&](WalkItem&& item) {
    switch (item.kind) {
      case WalkItemKind::file: {
        listing.files.push_back(
            VaultFileEntry{std::move(item.path), item.modified, item.size, item.ignored});
        break;
      }
      case WalkItemKind::unreadable:
        listing.unreadable.push_back(std::move(item.path));
        break;
      case WalkItemKind::folder:
        break;
    }
  });

  sort_newest_first(listing.files);
  if (!summary.root_readable) listing.unreadable.emplace_back();
  std::sort(listing.unreadable.begin(), listing.unreadable.end());
  listing.unreadable.erase(std::unique(listing.unreadable.begin(), listing.unreadable.end()),
                           listing.unreadable.end());
  listing.root_readable =
      summary.root_readable &&
      !std::binary_search(listing.unreadable.begin(), listing.unreadable.end(), std::string());
  listing.case_sensitive = as_json_case(summary.case_sensitivity);
  return listing;
}

std::string to_json_text(const VaultListing& listing) {
  // The keys, brackets and separators of one file record, and the room for its numbers.
  constexpr std::size_t kRecordBytes =
      sizeof R"({"path":"","title":"","modified":,"size":,"ignored":false},)" + 2 * 20;
  std::size_t reserve = 96;
  for (const auto& file : listing.files)
    reserve += kRecordBytes + file.path.size() + file.title().size();
  for (const auto& path : listing.unreadable) reserve += path.size() + 3;
  std::string out;
  out.reserve(reserve);

  out.append(R"({"files":[)");
  bool first = true;
  for (const auto& file : listing.files) {
    out.append(first ? R"({"path":)" : R"(,{"path":)");
    first = false;
    append_json_string(out, file.path);
    out.append(R"(,"title":)");
    append_json_string(out, file.title());
    out.append(R"(,"modified":)");
    append_json_number(out, file.modified);
    out.append(R"(,"size":)");
    append_json_number(out, file.size);
    out.append(file.ignored ? R"(,"ignored":true})" : R"(,"ignored":false})");
  }
  out.append(R"(],"unreadable":[)");
  first = true;
  for (const auto& path : listing.unreadable) {
    if (!first) out.push_back(',');
    first = false;
    append_json_string(out, path);
  }
  out.append(R"(],"caseSensitive":)");
  out.append(!listing.case_sensitive ? "null" : *listing.case_sensitive ? "true" : "false");
  out.append(listing.root_readable ? R"(,"rootReadable":true})" : R"(,"rootReadable":false})");
  return out;
}

}  // namespace orvane::vault
