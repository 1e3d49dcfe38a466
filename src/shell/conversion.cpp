/*
 * Converts a note's Markdown with the pandoc sidecar inside a numbered work folder.
 * convert_markdown picks the target and creates the folder. run_pandoc writes input.md and locates
 * the program. When the text may hold images, it first runs pandoc into a JSON tree, embeds the
 * images and writes the settled tree as the real input. Every run goes through run_pandoc_with and
 * judge_pandoc_run, and the result is the target's output file read back from the folder.
 */
#include "shell/conversion.hpp"

#include <unistd.h>

#include <atomic>

#include "common/utf8.hpp"
#include "platform/os/files.hpp"
#include "shell/work_folder.hpp"

namespace orvane::shell {

namespace {

constexpr ConversionTarget kTargets[] = {
    {"html", "output.html"},
    {"word", "output.docx"},
    {"pdf", "output.pdf"},
};

// Starts at 0; fetch_add hands each caller a distinct value, so two conversions in one process
// never share a work folder.
std::atomic<std::uint64_t> conversion_counter{0};

// The sidecar's path, checked to exist so a missing install reads as "not found".
Result<std::string> locate_pandoc(const Result<std::string>& resource_dir) {
  // A failed resource folder is reported under the same not-found lead as a missing program.
  if (!resource_dir) return fail_with(kSidecarNotFoundLead, resource_dir.message());
  std::string program = *resource_dir + "/" + kPandocSidecar;
  auto found = os::stat_path(program);
  if (!found) return fail_with(kSidecarNotFoundLead, found.message());
  return program;
}

Result<void> run_pandoc_with(const std::string& program, const WorkFolder& work,
                             std::vector<std::string> arguments) {
  // Every run, including the tree run and HTML or Word runs, gets the TYPST_FONT_PATHS variable.
  const SidecarRequest request{
      program, std::move(arguments), work.path(), {{kTypstFontPathsVariable, kTypstFontPaths}}};
  return judge_pandoc_run(run_sidecar(request));
}

// The note's tree with its images settled, written as the second run's input.
Result<void> write_settled_tree(const std::string& program, const WorkFolder& work,
                                const std::optional<NoteLocation>& note) {
  // Reads input.md, so run_pandoc must have written it before this. The run leaves tree.json,
  // whose images are then replaced or described and written as input.json.
  auto read = run_pandoc_with(program, work, tree_arguments(work.path()));
  if (!read) return read;
  auto tree = work.read_file(kTreeFileName);
  if (!tree) return tree.error();
  auto settled = embed_images(*tree, folder_image_lookup(note));
  if (!settled) return settled.error();
  return work.write_file(kTreeInputFileName, *settled);
}

Result<std::string> run_pandoc(const WorkFolder& work, const ConversionTarget& target,
                               std::string_view markdown, const Result<std::string>& resource_dir,
                               const std::optional<NoteLocation>& note) {
  auto written = work.write_file(kInputFileName, markdown);
  if (!written) return written.error();

  std::optional<std::string> reference_doc;
  // Only composed here, never checked to exist.
  if (resource_dir) reference_doc = *resource_dir + "/" + kReferenceDoc;
  auto program = locate_pandoc(resource_dir);
  if (!program) return program.error();

  PandocInput input = kMarkdownInput;
  // A cheap test: text without "![" skips the tree round trip, and a false hit such as "![" inside
  // a code span only takes the longer path.
  if (may_hold_images(markdown)) {
    auto settled = write_settled_tree(*program, work, note);
    if (!settled) return settled.error();
    input = kTreeInput;
  }
  auto judged =
      run_pandoc_with(*program, work, pandoc_arguments(target, work.path(), reference_doc, input));
  if (!judged) return judged.error();
  return work.read_file(target.output_file);
}

}  // namespace

const ConversionTarget* find_conversion_target(std::string_view name) {
  for (const auto& target : kTargets) {
    if (target.name == name) return &target;
  }
  return nullptr;
}

std::uint64_t next_conversion_number() { return conversion_counter.fetch_add(1); }

// For example "/tmp", 4120 and 7 give "/tmp/orvane4-4120-7"; a trailing '/' on the root is kept,
// giving a doubled separator.
std::string work_folder_path(std::string_view temp_root, std::int64_t process_id,
                             std::uint64_t number) {
  std::string path(temp_root);
  path += '/';
  path += kWorkFolderPrefix;
  path += std::to_string(process_id);
  path += '-';
  path += std::to_string(number);
  return path;
}

std::vector<std::string> pandoc_arguments(const ConversionTarget& target,
                                          std::string_view work_folder,
                                          const std::optional<std::string>& reference_doc,
                                          PandocInput input) {
  const std::string folder(work_folder);
  std::vector<std::string> arguments{folder + "/" + std::string(input.file), "-o",
                                     folder + "/" + std::string(target.output_file),
                                     std::string(input.format_argument)};
  // For pdf the list becomes input, -o, output.pdf, the format, the typst engine and both font
  // variables, then --sandbox; html adds nothing of its own.
  if (target.name == "word") {
    if (reference_doc) arguments.push_back("--reference-doc=" + *reference_doc);
  } else if (target.name == "pdf") {
    arguments.insert(arguments.end(), {"--pdf-engine=typst", "--variable=mainfont:Helvetica Neue",
                                       "--variable=monofont:Menlo"});
  }
  arguments.emplace_back(kSandboxArgument);
  return arguments;
}

std::vector<std::string> tree_arguments(std::string_view work_folder) {
  const std::string folder(work_folder);
  return {folder + "/" + kInputFileName, "-o",
          folder + "/" + kTreeFileName,  kInputFormatArgument,
          kTreeOutputArgument,           kSandboxArgument};
}

bool may_hold_images(std::string_view markdown) {
  return markdown.find("![") != std::string_view::npos;
}

Result<void> judge_pandoc_run(const Result<SidecarEnded>& run) {
  if (!run) return fail_with(kSpawnFailedLead, run.message());
  if (run->read_error) return fail_with(kPandocErrorLead, *run->read_error);
  // Comparing the optional with 0 holds only for a present zero; an absent code falls through as a
  // failure.
  if (run->exit_code == 0) return {};
  std::string text = kPandocExitedLead;
  // Exit 2 with error output "bad" gives "pandoc exited with Some(2): bad"; no code at all gives
  // "None".
  text += run->exit_code ? "Some(" + std::to_string(*run->exit_code) + ")" : "None";
  text += ": ";
  text += utf8_lossy(run->error_output);
  return fail(std::move(text));
}

Result<std::string> convert_markdown(std::string_view markdown, std::string_view target_name,
                                     const ConversionPlaces& places,
                                     const std::optional<NoteLocation>& note) {
  const ConversionTarget* target = find_conversion_target(target_name);
  // An unknown name fails before a number is taken, so only valid targets advance the counter.
  if (target == nullptr) return fail_with(kUnsupportedTargetLead, target_name);
  const std::uint64_t number = next_conversion_number();
  auto work = WorkFolder::create(work_folder_path(places.temp_root, ::getpid(), number));
  if (!work) return work.error();
  // The folder (with a copy of the note) goes when `work` does, on every path from here.
  return run_pandoc(*work, *target, markdown, places.resource_dir, note);
}

}  // namespace orvane::shell
