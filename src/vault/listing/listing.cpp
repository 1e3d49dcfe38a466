#include "vault/listing/listing.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <span>
#include <thread>
#include <vector>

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

namespace {

// Below this many records per thread one thread writes them all: starting others would cost
// more than it saves.
constexpr std::size_t kRecordsPerWriter = 8192;

constexpr std::string_view kRecordOpen = R"({"path":)";
constexpr std::string_view kTitleKey = R"(,"title":)";
constexpr std::string_view kModifiedKey = R"(,"modified":)";
constexpr std::string_view kSizeKey = R"(,"size":)";
constexpr std::string_view kIgnoredTrue = R"(,"ignored":true})";
constexpr std::string_view kIgnoredFalse = R"(,"ignored":false})";

// One file record's exact size, without the ',' before it.
std::size_t record_size(const VaultFileEntry& file) {
  return kRecordOpen.size() + json_string_size(file.path) + kTitleKey.size() +
         json_string_size(file.title()) + kModifiedKey.size() + json_number_size(file.modified) +
         kSizeKey.size() + json_number_size(file.size) +
         (file.ignored ? kIgnoredTrue : kIgnoredFalse).size();
}

char* put(char* out, std::string_view text) { return std::copy(text.begin(), text.end(), out); }

// The records of a slice, each after a ',' but the listing's very first.
char* write_records(char* out, std::span<const VaultFileEntry> files, bool first_of_listing) {
  bool first = first_of_listing;
  for (const auto& file : files) {
    if (!first) *out++ = ',';
    first = false;
    out = put(out, kRecordOpen);
    out = write_json_string(out, file.path);
    out = put(out, kTitleKey);
    out = write_json_string(out, file.title());
    out = put(out, kModifiedKey);
    out = write_json_number(out, file.modified);
    out = put(out, kSizeKey);
    out = write_json_number(out, file.size);
    out = put(out, file.ignored ? kIgnoredTrue : kIgnoredFalse);
  }
  return out;
}

// Runs job(0) … job(count - 1), all but the first on threads of their own.
template <typename Job>
void run_each(std::size_t count, const Job& job) {
  std::vector<std::jthread> threads;
  threads.reserve(count - 1);
  for (std::size_t i = 1; i < count; ++i) threads.emplace_back([&job, i] { job(i); });
  job(0);
}

}  // namespace

std::string to_json_text(const VaultListing& listing) {
  // The records are written in two passes over slices, several threads at once on a large
  // listing: each slice's exact size, then each slice into its own place in the one buffer,
  // so the escaping runs in parallel and the answer is never held twice.
  const std::span<const VaultFileEntry> files(listing.files);
  const std::size_t slices = std::clamp<std::size_t>(
      files.size() / kRecordsPerWriter, 1, std::max(1u, std::thread::hardware_concurrency()));
  const auto slice_of = [&](std::size_t i) {
    const std::size_t begin = files.size() * i / slices;
    const std::size_t end = files.size() * (i + 1) / slices;
    return files.subspan(begin, end - begin);
  };
  std::vector<std::size_t> sizes(slices, 0);
  run_each(slices, [&](std::size_t i) {
    std::size_t size = 0;
    for (const auto& file : slice_of(i)) size += record_size(file) + 1;
    sizes[i] = size;
  });
  if (!files.empty()) sizes[0] -= 1;  // no ',' before the first record

  constexpr std::string_view kHead = R"({"files":[)";
  std::size_t records = 0;
  for (const std::size_t size : sizes) records += size;
  std::size_t tail = 96;
  for (const auto& path : listing.unreadable) tail += json_string_size(path) + 1;
  std::string out;
  out.reserve(kHead.size() + records + tail);
  out.append(kHead);
  out.resize(kHead.size() + records);
  std::vector<std::size_t> offsets(slices, kHead.size());
  for (std::size_t i = 1; i < slices; ++i) offsets[i] = offsets[i - 1] + sizes[i - 1];
  run_each(slices,
           [&](std::size_t i) { write_records(out.data() + offsets[i], slice_of(i), i == 0); });

  out.append(R"(],"unreadable":[)");
  bool first = true;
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
