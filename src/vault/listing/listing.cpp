#include "vault/listing/listing.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <boost/json/array.hpp>
#include <boost/json/monotonic_resource.hpp>
#include <boost/json/object.hpp>

#include "common/utf8.hpp"
#include "vault/paths/vault_relative_path.hpp"

namespace orvane::vault {

namespace {

// The walk's paths are plain: components joined by single '/'s.
std::string title_of(std::string_view path) {
  const std::string_view name = path.substr(path.rfind('/') + 1);
  if (name.empty() || !is_valid_utf8(name)) return kUntitledTitle;
  return std::string(name);
}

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
  const WalkSummary summary = walk_vault(vault, settings, [&](WalkItem&& item) {
    switch (item.kind) {
      case WalkItemKind::file: {
        std::string title = title_of(item.path);
        listing.files.push_back(VaultFileEntry{std::move(item.path), std::move(title),
                                               item.modified, item.size, item.ignored});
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

boost::json::value to_json(const VaultListing& listing) {
  // One bump allocator for the whole value: a large listing is a hundred thousand small
  // objects and strings, freed together when the reply is gone.
  const boost::json::storage_ptr storage =
      boost::json::make_shared_resource<boost::json::monotonic_resource>();
  boost::json::array files(storage);
  files.reserve(listing.files.size());
  for (const auto& file : listing.files) {
    boost::json::object& entry = files.emplace_back(boost::json::object_kind).get_object();
    entry.reserve(5);
    entry.emplace("path", file.path);
    entry.emplace("title", file.title);
    entry.emplace("modified", file.modified);
    entry.emplace("size", file.size);
    entry.emplace("ignored", file.ignored);
  }
  boost::json::array unreadable(storage);
  unreadable.reserve(listing.unreadable.size());
  for (const auto& path : listing.unreadable) unreadable.emplace_back(path);

  boost::json::object object(storage);
  object.reserve(4);
  object.emplace("files", std::move(files));
  object.emplace("unreadable", std::move(unreadable));
  if (listing.case_sensitive) {
    object.emplace("caseSensitive", *listing.case_sensitive);
  } else {
    object.emplace("caseSensitive", nullptr);
  }
  object.emplace("rootReadable", listing.root_readable);
  return object;
}

}  // namespace orvane::vault
