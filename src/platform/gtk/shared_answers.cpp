/*
 * Copies an answer into a sealed memory file and sends that file's descriptor to the page as a
 * WebKit user message, then reports through a callback whether the page accepted it.
 * enable_shared_answers must succeed first: it points the web context at the extension folder
 * beside the executable and sets the flag that send_shared_answer checks. Until then, every send
 * reports nothing at once. Each accepted send takes a fresh id from a counter shared by all sends.
 * The id and the callback travel through the asynchronous reply in a heap-allocated Pending, which
 * on_reply takes over and frees.
 */
#include "platform/gtk/shared_answers.hpp"

#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/app/ipc/app_origin.hpp"
#include "platform/app/ipc/bridge_script.hpp"
#include "platform/gtk/shared_answer_wire.hpp"
#include "platform/os/known_folders.hpp"

namespace orvane::gtk {

namespace {

namespace wire = shared_answer;

constexpr const char* kExtensionModule = "liborvane-page-extension.so";

bool extension_enabled = false;
// Ids start at 1 and are taken only after the file exists, so a send that fails early uses none:
// two successful sends get 1 and 2.
std::uint64_t next_answer_id = 1;

// A memory file holding exactly `bytes`, sealed so that nobody can change or shrink it; -1 when
// one cannot be made.
int sealed_file_of(std::string_view bytes) {
  const int fd = ::memfd_create("orvane-answer", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t step = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (step < 0 && errno == EINTR) continue;
    // A write of zero bytes also ends the attempt, so the loop cannot spin without progress; an
    // interrupted write is simply retried.
    if (step <= 0) {
      ::close(fd);
      return -1;
    }
    written += static_cast<std::size_t>(step);
  }
  // Sealing comes after the whole answer is written, since F_SEAL_WRITE forbids any later write.
  // F_SEAL_SEAL keeps the seals themselves from being changed by whoever receives the descriptor.
  if (::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

struct Pending {
  std::uint64_t id;
  std::function<void(std::optional<std::uint64_t>)> done;
};

void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
  // Taking ownership first frees the Pending on every path, whether or not a reply came.
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  GError* error = nullptr;
  WebKitUserMessage* reply =
      webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(source), result, &error);
  // Only a reply carrying the delivered name counts. An error, a missing reply or a reply with
  // another name all give the caller nothing, so the caller falls back to the body.
  const bool delivered = reply != nullptr && std::strcmp(webkit_user_message_get_name(reply),
                                                         wire::kDeliveredReply) == 0;
  if (reply != nullptr) g_object_unref(reply);
  if (error != nullptr) g_error_free(error);
  pending->done(delivered ? std::optional<std::uint64_t>(pending->id) : std::nullopt);
}

}  // namespace

bool enable_shared_answers(WebKitWebContext* context) {
  auto folder = os::executable_dir();
  if (!folder) return false;
  const std::filesystem::path extension_dir =
      std::filesystem::path(*folder) / wire::kExtensionFolder;
  std::error_code error;
  if (!std::filesystem::is_regular_file(extension_dir / kExtensionModule, error)) return false;
  webkit_web_context_set_web_extensions_directory(context, extension_dir.c_str());
  webkit_web_context_set_web_extensions_initialization_user_data(
      context, g_variant_new(wire::kInitParameters, kAppOrigin, kSharedAnswerEntrySymbol));
  extension_enabled = true;
  return true;
}

void send_shared_answer(WebKitWebView* view, std::string_view bytes, bool is_text,
                        std::function<void(std::optional<std::uint64_t>)> done) {
  const int fd = extension_enabled && view != nullptr ? sealed_file_of(bytes) : -1;
  if (fd < 0) {
    done(std::nullopt);
    return;
  }
  GUnixFDList* fds = g_unix_fd_list_new_from_array(&fd, 1);  // takes the descriptor
  const std::uint64_t id = next_answer_id++;
  WebKitUserMessage* message = webkit_user_message_new_with_fd_list(
      wire::kMessageName,
      g_variant_new(wire::kParameters, static_cast<guint64>(id), static_cast<guint64>(bytes.size()),
                    static_cast<gboolean>(is_text)),
      fds);
  g_object_unref(fds);
  webkit_web_view_send_message_to_page(view, message, nullptr, &on_reply,
                                       new Pending{id, std::move(done)});
}

}  // namespace orvane::gtk
