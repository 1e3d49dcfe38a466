#include "asset_table_gen/table_source_writer.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace orvane::tools {

namespace {

// A C++ string literal of arbitrary bytes. Octal escapes stop after three digits, unlike hex
// ones, so a following digit cannot join the escape.
std::string cpp_literal(std::string_view bytes) {
  std::string out = "\"";
  for (unsigned char c : bytes) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '?') {
      out += "\\?";  // keeps "??" sequences from ever reading as trigraphs
    } else if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\%03o", c);
      out += escape;
    }
  }
  return out + "\"";
}

std::string hex64(std::uint64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%016llXull", static_cast<unsigned long long>(value));
  return text;
}

std::string error_text(int error_number) {
  return std::string(std::strerror(error_number)) + " (os error " + std::to_string(error_number) +
         ")";
}

}  // namespace

std::string render_table_source(const BuiltAssetTable& table, std::string_view blob_name) {
  std::ostringstream out;
  out << "// Generated at build time from the web front end's export folder. Do not edit.\n"
         "#include <cstdint>\n"
         "#include <span>\n\n"
         "#include \"config/embedded_assets.hpp\"\n\n"
         "extern \"C\" const std::uint8_t orvane_embedded_asset_blob[];\n\n"
         "asm(\".section .rodata\\n\"\n"
         "    \".balign 16\\n\"\n"
         "    \".globl orvane_embedded_asset_blob\\n\"\n"
         "    \".hidden orvane_embedded_asset_blob\\n\"\n"
         "    \".type orvane_embedded_asset_blob, @object\\n\"\n"
         "    \"orvane_embedded_asset_blob:\\n\"\n"
         "    \".incbin \\\""
      << blob_name
      << "\\\"\\n\"\n"
         "    \".byte 0\\n\"\n"  // a symbol of non-zero size even for an empty blob
         "    \".size orvane_embedded_asset_blob, "
      << table.blob.size() + 1
      << "\\n\"\n"
         "    \".previous\\n\");\n\n"
         "namespace {\n\n"
         "using namespace orvane::config;\n\n"
         "constexpr std::size_t kBlobSize = "
      << table.blob.size() << ";\n";

  if (!table.displacements.empty()) {
    out << "\nconstexpr AssetDisplacement kDisplacements[] = {\n";
    for (const auto& d : table.displacements) out << "    {" << d.d1 << "u, " << d.d2 << "u},\n";
    out << "};\n";
  }
  if (!table.entries.empty()) {
    out << "\nconstexpr AssetEntry kEntries[] = {\n";
    for (const auto& entry : table.entries)
      out << "    {" << cpp_literal(entry.key) << ", " << entry.offset << "u, " << entry.size
          << "u},\n";
    out << "};\n";
  }
  if (!table.script_hashes.empty()) {
    out << "\nconstexpr ScriptHash kScriptHashes[] = {\n";
    for (const auto& hash : table.script_hashes)
      out << "    {ScriptHashKind::script, " << cpp_literal(hash.value) << "},\n";
    out << "};\n";
  }

  const auto span_of = [](bool present, std::string_view name) {
    return present ? std::string(name) : std::string("{}");
  };
  out << "\n}  // namespace\n\n"
         "const orvane::config::EmbeddedAssetTable& orvane::config::embedded_asset_table() {\n"
         "  static const EmbeddedAssetTable table{\n"
         "      "
      << hex64(table.hash_key) << ",\n      "
      << span_of(!table.displacements.empty(), "kDisplacements") << ",\n      "
      << span_of(!table.entries.empty(), "kEntries") << ",\n"
      << "      std::span<const std::uint8_t>(orvane_embedded_asset_blob, kBlobSize),\n      "
      << span_of(!table.script_hashes.empty(), "kScriptHashes") << ",\n"
      << "      {},\n"
         "      {},\n"
         "  };\n"
         "  return table;\n"
         "}\n";
  return out.str();
}

Result<void> write_file_if_changed(const std::string& path, std::string_view contents) {
  {
    std::ifstream existing(path, std::ios::binary);
    if (existing) {
      const std::string old((std::istreambuf_iterator<char>(existing)),
                            std::istreambuf_iterator<char>());
      if (old == contents) return {};
    }
  }
  const std::string temporary = path + ".tmp";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) return fail_with(kWriteFailedLead, temporary + ": " + error_text(errno));
  const bool wrote = std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
  const int write_error = errno;
  if (std::fclose(file) != 0 || !wrote) {
    std::remove(temporary.c_str());
    return fail_with(kWriteFailedLead, temporary + ": " + error_text(wrote ? errno : write_error));
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    const int rename_error = errno;
    std::remove(temporary.c_str());
    return fail_with(kWriteFailedLead, path + ": " + error_text(rename_error));
  }
  return {};
}

}  // namespace orvane::tools
