// Build-time generator of the embedded asset table:
//   asset_table_gen --input FOLDER --source OUT.cpp --blob OUT.bin [--quality N] [--jobs N]
// Same folder in, same two files out, byte for byte.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "asset_table_gen/asset_folder.hpp"
#include "asset_table_gen/asset_table_builder.hpp"
#include "asset_table_gen/table_source_writer.hpp"

namespace {

constexpr const char* kUsageText =
    "usage: asset_table_gen --input FOLDER --source OUT.cpp --blob OUT.bin [--quality 0-11] "
    "[--jobs N]\n";

struct Arguments {
  std::string input;
  std::string source;
  std::string blob;
  orvane::tools::AssetTableOptions options;
};

// The copy gives strtol a NUL-terminated string. The empty check matters because strtol on ""
// returns 0 with end at the NUL, which would otherwise pass. Trailing text fails ("3x"), and so
// does anything out of range (quality "12").
bool parse_number(std::string_view text, int low, int high, int& out) {
  char* end = nullptr;
  const std::string copy(text);
  const long value = std::strtol(copy.c_str(), &end, 10);
  if (copy.empty() || *end != '\0' || value < low || value > high) return false;
  out = static_cast<int>(value);
  return true;
}

// Arguments come in flag and value pairs. A last flag with no value, an unknown flag or a bad
// number fails. A repeated flag keeps its last value.
bool parse_arguments(int argc, char** argv, Arguments& arguments) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    if (i + 1 >= argc) return false;
    const std::string_view value = argv[++i];
    int number = 0;
    if (flag == "--input") {
      arguments.input = value;
    } else if (flag == "--source") {
      arguments.source = value;
    } else if (flag == "--blob") {
      arguments.blob = value;
    } else if (flag == "--quality" && parse_number(value, 0, 11, number)) {
      arguments.options.quality = number;
    } else if (flag == "--jobs" && parse_number(value, 1, 64, number)) {
      arguments.options.jobs = static_cast<unsigned>(number);
    } else {
      return false;
    }
  }
  // Input, source and blob are required; quality and jobs keep their defaults.
  return !arguments.input.empty() && !arguments.source.empty() && !arguments.blob.empty();
}

// "out/assets.bin" gives "assets.bin": the generated source names the blob by its file name only.
std::string file_name_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  Arguments arguments;
  if (!parse_arguments(argc, argv, arguments)) {
    std::fputs(kUsageText, stderr);
    // Exit code 2 means a usage error, and 1 means the work itself failed.
    return 2;
  }
  auto files = orvane::tools::read_asset_folder(arguments.input);
  if (!files) {
    std::fprintf(stderr, "asset_table_gen: %s\n", files.message().c_str());
    return 1;
  }
  auto table = orvane::tools::build_asset_table(*files, arguments.options);
  if (!table) {
    std::fprintf(stderr, "asset_table_gen: %s\n", table.message().c_str());
    return 1;
  }
  // The blob bytes are viewed as characters without copying, for writing.
  const std::string_view blob(reinterpret_cast<const char*>(table->blob.data()),
                              table->blob.size());
  auto wrote_blob = orvane::tools::write_file_if_changed(arguments.blob, blob);
  // The source is rendered and written only after the blob write succeeded. Otherwise the blob's
  // failure is carried into wrote_source, so one check reports whichever write failed first.
  auto wrote_source = wrote_blob ? orvane::tools::write_file_if_changed(
                                       arguments.source, orvane::tools::render_table_source(
                                                             *table, file_name_of(arguments.blob)))
                                 : wrote_blob;
  if (!wrote_source) {
    std::fprintf(stderr, "asset_table_gen: %s\n", wrote_source.message().c_str());
    return 1;
  }
  return 0;
}
