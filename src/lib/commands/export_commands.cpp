/*
 * Export commands. save_file writes page-supplied bytes to a path, and print_note asks the window
 * actions to print the calling window. convert_to runs a Markdown conversion on the blocking pool
 * and answers the result as a JSON array of byte values. Errors from the readers or the shell
 * become the reply, and a conversion the runtime did not complete is answered with
 * kConvertTaskFailedLead leading the failure.
 */
#include "lib/commands/export_commands.hpp"

#include <boost/json/array.hpp>
#include <cstdlib>

#include "lib/args.hpp"
#include "lib/task_reply.hpp"
#include "platform/app/app_handle.hpp"
#include "platform/os/known_folders.hpp"
#include "shell/conversion.hpp"
#include "shell/save_file.hpp"
#include "shell/window_actions.hpp"

namespace orvane::commands {

namespace {

AppHandle& app_of(const Call& call) {
  if (call.app == nullptr) std::abort();  // invariant: the framework always names the app
  return *call.app;
}

// Each byte becomes a JSON number from 0 to 255, so the bytes "AB" give [65,66]. Iterating as
// unsigned char keeps bytes above 127 from turning into negative numbers.
boost::json::value byte_array(const std::string& bytes) {
  boost::json::array array;
  array.reserve(bytes.size());
  for (unsigned char byte : bytes) array.push_back(byte);
  return array;
}

}  // namespace

CommandReply save_file(Call& call) {
  auto path = args::string_arg(call, "path");
  if (!path) return path.error();
  auto bytes = args::byte_array_arg(call, "bytes");
  if (!bytes) return bytes.error();
  // The byte array is reinterpreted as characters so that shell::save_file can take it as a
  // string_view over the same data.
  auto saved = shell::save_file(
      *path, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (!saved) return saved.error();
  return boost::json::value(nullptr);
}

CommandReply print_note(Call& call) {
  shell::WindowActions* windows = shell::window_actions(app_of(call));
  // When no window actions are installed, the command answers kNoWindowsText instead of aborting.
  if (windows == nullptr) return CommandError(shell::kNoWindowsText);
  auto printed = windows->print(call.window_label);
  if (!printed) return printed.error();
  return boost::json::value(nullptr);
}

boost::asio::awaitable<CommandReply> convert_to(Call& call) {
  auto markdown = args::string_arg(call, "markdown");
  if (!markdown) co_return markdown.error();
  auto target = args::string_arg(call, "target");
  if (!target) co_return target.error();
  // A note of a folder root names its root and path: its images come from there only.
  auto vault = args::optional_string_arg(call, "vault");
  if (!vault) co_return vault.error();
  auto path = args::optional_string_arg(call, "path");
  if (!path) co_return path.error();
  std::optional<shell::NoteLocation> note;
  // A note location is set only when both vault and path are given. Either one alone converts with
  // no location, so no folder root is used for images.
  if (*vault && *path) note = shell::NoteLocation{std::move(**vault), std::move(**path)};
  // The job owns moved copies of every input. The temp and resource folders are looked up here, on
  // the calling thread, so the job on the blocking pool never refers to call or the app.
  auto job = [markdown = std::move(*markdown), target = std::move(*target),
              places = shell::ConversionPlaces{os::temp_dir(), app_of(call).resource_dir()},
              note = std::move(note)] {
    return shell::convert_markdown(markdown, target, places, note);
  };
  auto outcome = co_await runtime::run_blocking(job);
  co_return finish_job(std::move(outcome), kConvertTaskFailedLead,
                       [](std::string bytes) { return byte_array(bytes); });
}

}  // namespace orvane::commands
