// The built table written out as a C++ source file plus the blob of compressed streams, which
// the source pulls in with the assembler's .incbin so the compiler never parses megabytes of
// array literals.
#pragma once

#include <string>
#include <string_view>

#include "asset_table_gen/asset_table_builder.hpp"
#include "common/result.hpp"

namespace orvane::tools {

inline constexpr const char* kWriteFailedLead = "cannot write the asset table: ";

// The source defining config::embedded_asset_table(). blob_name is the blob's file name as the
// assembler will look it up (the build adds its folder to the assembler's include path), so
// the text does not depend on where the build tree is.
std::string render_table_source(const BuiltAssetTable& table, std::string_view blob_name);

// Writes through a temporary file renamed over the target, leaving an unchanged file as it is
// so the build does not recompile it.
Result<void> write_file_if_changed(const std::string& path, std::string_view contents);

}  // namespace orvane::tools
