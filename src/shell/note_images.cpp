#include "shell/note_images.hpp"

#include <openssl/evp.h>

#include <boost/json.hpp>
#include <vector>

#include "platform/app/ipc/page_request.hpp"
#include "vault/notes/file_url.hpp"
#include "vault/notes/notes.hpp"

namespace orvane::shell {

namespace {

// Boost.JSON's parser recurses once per level, so the tree's depth is bounded well inside a
// worker's stack (also under the sanitizers). Two levels per nested quote or list: a note nested
// two thousand deep still converts; a deeper one is refused, never a crash.
constexpr std::size_t kMaxTreeDepth = 4096;
// An SVG file names its root element near the start.
constexpr std::size_t kSvgSniffBytes = 4096;

bool is_scheme_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '-' || c == '.';
}

// The URI scheme an address starts with ("https", "data", "file"), or "" when it has none.
std::string_view scheme_of(std::string_view address) {
  const auto colon = address.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  const char first = address[0];
  if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z'))) return {};
  for (std::size_t i = 1; i < colon; ++i) {
    if (!is_scheme_char(address[i])) return {};
  }
  return address.substr(0, colon);
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Joins the names of base and then of path, resolving "." and ".."; both '/' and '\' separate,
// as in every page path. Nothing when ".." climbs above the top.
std::optional<std::string> joined_names(std::string_view base, std::string_view path) {
  std::vector<std::string_view> names;
  const auto add = [&names](std::string_view text) {
    std::size_t start = 0;
    while (start <= text.size()) {
      const auto end = text.find_first_of("/\\", start);
      const auto name = text.substr(start, end == std::string_view::npos ? text.npos : end - start);
      if (name == "..") {
        if (names.empty()) return false;
        names.pop_back();
      } else if (!name.empty() && name != ".") {
        names.push_back(name);
      }
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
    return true;
  };
  if (!add(base) || !add(path) || names.empty()) return std::nullopt;
  std::string joined;
  for (const auto name : names) {
    if (!joined.empty()) joined += '/';
    joined += name;
  }
  return joined;
}

// The part of an absolute path below the vault folder, or nothing when it lies elsewhere.
std::optional<std::string_view> below_vault(std::string_view absolute, std::string_view vault) {
  while (vault.size() > 1 && vault.back() == '/') vault.remove_suffix(1);
  if (vault.empty() || !absolute.starts_with(vault)) return std::nullopt;
  const auto rest = absolute.substr(vault.size());
  if (!rest.starts_with('/')) return std::nullopt;
  return rest;
}

bool starts_with_svg(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  const auto first = bytes.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos || bytes[first] != '<') return false;
  return bytes.substr(0, kSvgSniffBytes).find("<svg") != std::string_view::npos;
}

// The description of an image as inlines: its alternative text, else its address.
boost::json::value described(boost::json::array& content, std::string_view address) {
  boost::json::array alt;
  if (content.size() > 1 && content[1].is_array()) alt = content[1].as_array();
  if (alt.empty()) alt.push_back(boost::json::object{{"t", "Str"}, {"c", address}});
  boost::json::array no_attributes{"", boost::json::array{}, boost::json::array{}};
  return boost::json::object{{"t", "Span"}, {"c", boost::json::array{no_attributes, alt}}};
}

// An image node's address, when the node has the shape pandoc gives images.
boost::json::string* image_address(boost::json::object& node) {
  const auto* type = node.if_contains("t");
  if (type == nullptr || !type->is_string() || type->as_string() != "Image") return nullptr;
  auto* content = node.if_contains("c");
  if (content == nullptr || !content->is_array() || content->as_array().size() != 3) return nullptr;
  auto& target = content->as_array()[2];
  if (!target.is_array() || target.as_array().empty() || !target.as_array()[0].is_string())
    return nullptr;
  return &target.as_array()[0].as_string();
}

}  // namespace

std::optional<std::string> image_vault_path(std::string_view address, const NoteLocation& note) {
  std::string local;
  const auto scheme = scheme_of(address);
  if (equals_ignoring_case(scheme, "file")) {
    const auto mapped = vault::file_url_to_path(address);
    if (!mapped.ok) return std::nullopt;
    local = mapped.path;
  } else if (!scheme.empty() || address.starts_with("//") || address.starts_with("\\\\")) {
    return std::nullopt;  // remote, or another scheme: nothing is fetched
  } else {
    const auto cut = address.find_first_of("?#");
    local = percent_decode(address.substr(0, cut));
  }
  if (local.empty() || local.find('\0') != std::string::npos) return std::nullopt;
  if (local.starts_with('/')) {
    const auto rest = below_vault(local, note.vault);
    if (!rest) return std::nullopt;
    return joined_names("", *rest);
  }
  const auto slash = note.path.find_last_of("/\\");
  const std::string_view folder = slash == std::string::npos
                                      ? std::string_view()
                                      : std::string_view(note.path).substr(0, slash);
  return joined_names(folder, local);
}

std::optional<std::string_view> image_media_type(std::string_view bytes) {
  if (bytes.starts_with("\x89PNG\r\n\x1A\n")) return "image/png";
  if (bytes.starts_with("\xFF\xD8\xFF")) return "image/jpeg";
  if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) return "image/gif";
  if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP")
    return "image/webp";
  if (starts_with_svg(bytes)) return "image/svg+xml";
  return std::nullopt;
}

std::string data_address(std::string_view media_type, std::string_view bytes) {
  std::string address = "data:";
  address += media_type;
  address += ";base64,";
  const std::size_t start = address.size();
  address.resize(start + 4 * ((bytes.size() + 2) / 3) + 1);
  // EVP_EncodeBlock takes an int length: encode in pieces a multiple of 3 bytes long.
  constexpr std::size_t kPiece = 3u << 20;
  std::size_t written = start;
  for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
    const std::size_t length = std::min(kPiece, bytes.size() - at);
    written += static_cast<std::size_t>(EVP_EncodeBlock(
        reinterpret_cast<unsigned char*>(address.data() + written),
        reinterpret_cast<const unsigned char*>(bytes.data() + at), static_cast<int>(length)));
  }
  address.resize(written);
  return address;
}

Result<std::string> embed_images(std::string_view tree_json, const ImageLookup& lookup) {
  // Freed whole when the tree goes, so no deep tree is taken apart node by node.
  boost::json::monotonic_resource memory;
  boost::json::parse_options options;
  options.max_depth = kMaxTreeDepth;
  boost::system::error_code error;
  boost::json::value tree = boost::json::parse(tree_json, error, &memory, options);
  if (error) return fail_with(kUnreadableTreeLead, error.message());

  std::vector<boost::json::value*> pending{&tree};
  while (!pending.empty()) {
    boost::json::value* value = pending.back();
    pending.pop_back();
    if (value->is_object()) {
      if (boost::json::string* address = image_address(value->as_object())) {
        if (auto embedded = lookup(*address)) {
          *address = *embedded;
        } else {
          const std::string text(*address);
          *value = described(value->as_object()["c"].as_array(), text);
        }
      }
      for (auto& member : value->as_object()) pending.push_back(&member.value());
    } else if (value->is_array()) {
      for (auto& item : value->as_array()) pending.push_back(&item);
    }
  }
  return boost::json::serialize(tree);
}

ImageLookup folder_image_lookup(const std::optional<NoteLocation>& note) {
  if (!note) return [](std::string_view) { return std::optional<std::string>(); };
  return [note = *note](std::string_view address) -> std::optional<std::string> {
    const auto path = image_vault_path(address, note);
    if (!path) return std::nullopt;
    auto bytes = vault::read_vault_bytes(note.vault, *path);
    if (!bytes) return std::nullopt;
    const auto type = image_media_type(*bytes);
    if (!type) return std::nullopt;
    return data_address(*type, *bytes);
  };
}

}  // namespace orvane::shell
