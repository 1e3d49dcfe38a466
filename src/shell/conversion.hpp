// Converting a note's Markdown to Word, PDF or HTML with the pandoc sidecar (which runs the
// typst sidecar for PDF), in a private work folder of the temporary folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "shell/note_images.hpp"
#include "shell/sidecar.hpp"

namespace orvane::shell {

inline constexpr const char* kUnsupportedTargetLead = "unsupported target: ";
inline constexpr const char* kSidecarNotFoundLead = "sidecar pandoc not found: ";
inline constexpr const char* kSpawnFailedLead = "spawn pandoc failed: ";
inline constexpr const char* kPandocErrorLead = "pandoc error: ";
inline constexpr const char* kPandocExitedLead = "pandoc exited with ";

inline constexpr const char* kWorkFolderPrefix = "orvane4-";
inline constexpr const char* kInputFileName = "input.md";
inline constexpr const char* kPandocSidecar = "binaries/pandoc";
inline constexpr const char* kReferenceDoc = "resources/reference.docx";
inline constexpr const char* kInputFormatArgument = "--from=gfm+hard_line_breaks";
// The note's document tree, written by a first pandoc run and read by the second once its
// images are settled (shell/note_images.hpp).
inline constexpr const char* kTreeFileName = "tree.json";
inline constexpr const char* kTreeInputFileName = "input.json";
inline constexpr const char* kTreeOutputArgument = "--to=json";
inline constexpr const char* kTreeFormatArgument = "--from=json";
// pandoc reads only the files on its command line and fetches nothing.
inline constexpr const char* kSandboxArgument = "--sandbox";
// The font folders typst searches, joined with ':' as this system joins folder lists.
inline constexpr const char* kTypstFontPathsVariable = "TYPST_FONT_PATHS";
inline constexpr const char* kTypstFontPaths = "/usr/share/fonts:/usr/local/share/fonts";

struct ConversionTarget {
  std::string_view name;         // what the page sends
  std::string_view output_file;  // in the work folder
};

// "html", "word" or "pdf", exactly; nullptr for anything else.
const ConversionTarget* find_conversion_target(std::string_view name);

// The process-wide count of conversions with a valid target; answers the value before the
// increase.
std::uint64_t next_conversion_number();

// temp_root + "/orvane4-<process id>-<number>"
std::string work_folder_path(std::string_view temp_root, std::int64_t process_id,
                             std::uint64_t number);

// What a pandoc run reads: a file of the work folder and the argument naming its format.
struct PandocInput {
  std::string_view file;
  std::string_view format_argument;
};
inline constexpr PandocInput kMarkdownInput{kInputFileName, kInputFormatArgument};
inline constexpr PandocInput kTreeInput{kTreeInputFileName, kTreeFormatArgument};

// pandoc's arguments: the input, "-o" and the output in the work folder, the input format,
// then the target's own: the reference document for Word (left out when unknown), the typst
// engine and fonts for PDF; last the sandbox.
std::vector<std::string> pandoc_arguments(const ConversionTarget& target,
                                          std::string_view work_folder,
                                          const std::optional<std::string>& reference_doc,
                                          PandocInput input = kMarkdownInput);

// The first run for a note with images: the Markdown read into pandoc's JSON tree.
std::vector<std::string> tree_arguments(std::string_view work_folder);

// Whether the Markdown can hold an image at all: every image starts with "![".
bool may_hold_images(std::string_view markdown);

// How a finished pandoc run ends the conversion: nothing for a clean exit, else the error.
Result<void> judge_pandoc_run(const Result<SidecarEnded>& run);

// Where a conversion finds its folders.
struct ConversionPlaces {
  std::string temp_root;             // the system's temporary folder
  Result<std::string> resource_dir;  // holds binaries/ and resources/
};

// The whole conversion: the output file's bytes. The work folder is removed whatever the
// outcome, once it was created. Images are embedded only from the note's own folder root;
// without a note, and for any other image, the image's description stays as text.
Result<std::string> convert_markdown(std::string_view markdown, std::string_view target,
                                     const ConversionPlaces& places,
                                     const std::optional<NoteLocation>& note = std::nullopt);

}  // namespace orvane::shell
