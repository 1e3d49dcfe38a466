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

std::atomic<std::uint64_t> conversion_counter{0};

// The sidecar's path, checked to exist so a missing install reads as "not found".
Result<std::string> locate_pandoc(const Result<std::string>& resource_dir) {
  if (!resource_dir) return fail_with(kSidecarNotFoundLead, resource_dir.message());
  std::string program = *resource_dir + "/" + kPandocSidecar;
  auto found = os::stat_path(program);
  if (!found) return fail_with(kSidecarNotFoundLead, found.message());
  return program;
}

Result<std::string> run_pandoc(const WorkFolder& work, const ConversionTarget& target,
                               std::string_view markdown, const Result<std::string>& resource_dir) {
  auto written = work.write_file(kInputFileName, markdown);
  if (!written) return written.error();

  std::optional<std::string> reference_doc;
  if (resource_dir) reference_doc = *resource_dir + "/" + kReferenceDoc;
  auto program = locate_pandoc(resource_dir);
  if (!program) return program.error();

  const SidecarRequest request{*program,
                               pandoc_arguments(target, work.path(), reference_doc),
                               work.path(),
                               {{kTypstFontPathsVariable, kTypstFontPaths}}};
  auto judged = judge_pandoc_run(run_sidecar(request));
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
                                          const std::optional<std::string>& reference_doc) {
  const std::string folder(work_folder);
  std::vector<std::string> arguments{folder + "/" + kInputFileName, "-o",
                                     folder + "/" + std::string(target.output_file),
                                     kInputFormatArgument};
  if (target.name == "word") {
    if (reference_doc) arguments.push_back("--reference-doc=" + *reference_doc);
  } else if (target.name == "pdf") {
    arguments.insert(arguments.end(), {"--pdf-engine=typst", "--variable=mainfont:Helvetica Neue",
                                       "--variable=monofont:Menlo"});
  }
  return arguments;
}

Result<void> judge_pandoc_run(const Result<SidecarEnded>& run) {
  if (!run) return fail_with(kSpawnFailedLead, run.message());
  if (run->read_error) return fail_with(kPandocErrorLead, *run->read_error);
  if (run->exit_code == 0) return {};
  std::string text = kPandocExitedLead;
  text += run->exit_code ? "Some(" + std::to_string(*run->exit_code) + ")" : "None";
  text += ": ";
  text += utf8_lossy(run->error_output);
  return fail(std::move(text));
}

Result<std::string> convert_markdown(std::string_view markdown, std::string_view target_name,
                                     const ConversionPlaces& places) {
  const ConversionTarget* target = find_conversion_target(target_name);
  if (target == nullptr) return fail_with(kUnsupportedTargetLead, target_name);
  const std::uint64_t number = next_conversion_number();
  auto work = WorkFolder::create(work_folder_path(places.temp_root, ::getpid(), number));
  if (!work) return work.error();
  // The folder (with a copy of the note) goes when `work` does, on every path from here.
  return run_pandoc(*work, *target, markdown, places.resource_dir);
}

}  // namespace orvane::shell
