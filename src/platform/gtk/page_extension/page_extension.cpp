// The application's module inside each web process. It has one job: hand a large answer that
// arrives as a sealed memory file to the page's bridge as an ArrayBuffer, so
// the answer crosses between the processes in one message instead of WebKit's 8 KiB pieces.
//
// It hands answers only to a page of the application's own origin that has the bridge, and
// replies to the application whether it did; on any other outcome the application sends the
// answer in the response body instead, so nothing is lost when this module is missing or
// refuses.
#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/gtk/shared_answer_wire.hpp"

namespace {

namespace wire = orvane::shared_answer;

struct Settings {
  std::string origin;
  std::string entry_symbol;
};

Settings* settings = nullptr;

// The seals that make the mapping safe to read for as long as the page holds it: the file can
// neither shrink under it nor change.
constexpr int kRequiredSeals = F_SEAL_SHRINK | F_SEAL_WRITE | F_SEAL_SEAL;

// Calls the bridge's entry with (id, buffer); answers whether the page had one to call.
constexpr const char* kHandToBridge =
    "(function (symbol, id, data) {\n"
    "  const bridge = window.__ORVANE__;\n"
    "  const entry = bridge && bridge[Symbol.for(symbol)];\n"
    "  if (typeof entry !== \"function\") return false;\n"
    "  entry(id, data);\n"
    "  return true;\n"
    "})";

// Exactly the application's origin, followed by nothing, "/", "?" or "#".
bool is_app_page(const char* uri) {
  if (uri == nullptr || settings == nullptr) return false;
  const std::string_view text(uri);
  if (!text.starts_with(settings->origin)) return false;
  if (text.size() == settings->origin.size()) return true;
  const char next = text[settings->origin.size()];
  return next == '/' || next == '?' || next == '#';
}

struct Mapping {
  void* data = nullptr;
  std::size_t size = 0;
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;
  Mapping() = default;
  ~Mapping() {
    if (data != nullptr) ::munmap(data, size);
  }
};

// The file read-only in memory, when it is sealed and exactly `bytes` long.
bool map_sealed(int fd, std::uint64_t bytes, Mapping& mapping) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || static_cast<std::uint64_t>(info.st_size) != bytes) return false;
  if ((::fcntl(fd, F_GET_SEALS) & kRequiredSeals) != kRequiredSeals) return false;
  mapping.size = static_cast<std::size_t>(bytes);
  if (bytes == 0) return true;
  void* data = ::mmap(nullptr, mapping.size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  if (data == MAP_FAILED) return false;
  mapping.data = data;
  return true;
}

// A string of UTF-8 text, decoded as the page would decode a body; nothing when the text is
// not valid UTF-8, which the page then decodes itself, bad sequences replaced.
JSCValue* string_of(JSCContext* context, const Mapping& mapping) {
  GBytes* bytes = g_bytes_new_static(mapping.data, mapping.size);
  JSCValue* text = jsc_value_new_string_from_bytes(context, bytes);
  g_bytes_unref(bytes);
  if (mapping.size == 0 || text == nullptr) return text;
  // WebKit answers an empty string for text it cannot decode.
  JSCValue* length_of =
      jsc_context_evaluate(context, "(function (text) { return text.length; })", -1);
  JSCValue* length = jsc_value_function_call(length_of, JSC_TYPE_VALUE, text, G_TYPE_NONE);
  const bool decoded = jsc_value_is_number(length) && jsc_value_to_double(length) > 0;
  jsc_context_clear_exception(context);
  g_object_unref(length);
  g_object_unref(length_of);
  if (decoded) return text;
  g_object_unref(text);
  return nullptr;
}

// A new, empty ArrayBuffer of `bytes` in the page's own heap and where its bytes are (WebKit
// keeps array buffers in its own reserved memory, so one cannot be made over the file itself).
JSCValue* new_buffer(JSCContext* context, std::uint64_t bytes, void*& target) {
  JSCValue* constructor = jsc_context_get_value(context, "ArrayBuffer");
  JSCValue* buffer = jsc_value_constructor_call(constructor, G_TYPE_DOUBLE,
                                                static_cast<double>(bytes), G_TYPE_NONE);
  g_object_unref(constructor);
  gsize size = 0;
  target = buffer != nullptr && jsc_value_is_array_buffer(buffer)
               ? jsc_value_array_buffer_get_data(buffer, &size)
               : nullptr;
  if (size != bytes || (bytes > 0 && target == nullptr)) {
    jsc_context_clear_exception(context);
    if (buffer != nullptr) g_object_unref(buffer);
    return nullptr;
  }
  return buffer;
}

// A copy of the mapped bytes in a new ArrayBuffer.
JSCValue* buffer_of(JSCContext* context, const Mapping& mapping) {
  void* target = nullptr;
  JSCValue* buffer = new_buffer(context, mapping.size, target);
  if (buffer != nullptr && mapping.size > 0) std::memcpy(target, mapping.data, mapping.size);
  return buffer;
}

// The sealed file's bytes read straight into a new ArrayBuffer: one copy, without mapping the
// file first, which at 50 MB took the page's thread several times as long.
JSCValue* buffer_from_file(JSCContext* context, int fd, std::uint64_t bytes) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || static_cast<std::uint64_t>(info.st_size) != bytes) return nullptr;
  if ((::fcntl(fd, F_GET_SEALS) & kRequiredSeals) != kRequiredSeals) return nullptr;
  void* target = nullptr;
  JSCValue* buffer = new_buffer(context, bytes, target);
  if (buffer == nullptr) return nullptr;
  auto* at = static_cast<char*>(target);
  std::uint64_t done = 0;
  while (done < bytes) {
    const ssize_t step = ::pread(fd, at + done, bytes - done, static_cast<off_t>(done));
    if (step < 0 && errno == EINTR) continue;
    if (step <= 0) {
      g_object_unref(buffer);
      return nullptr;
    }
    done += static_cast<std::uint64_t>(step);
  }
  return buffer;
}

bool hand_over(WebKitWebPage* page, WebKitUserMessage* message) {
  if (!is_app_page(webkit_web_page_get_uri(page))) return false;
  GVariant* parameters = webkit_user_message_get_parameters(message);
  GUnixFDList* fds = webkit_user_message_get_fd_list(message);
  if (parameters == nullptr ||
      !g_variant_is_of_type(parameters, G_VARIANT_TYPE(wire::kParameters)) || fds == nullptr ||
      g_unix_fd_list_get_length(fds) != 1) {
    return false;
  }
  guint64 id = 0;
  guint64 bytes = 0;
  gboolean is_text = FALSE;
  g_variant_get(parameters, wire::kParameters, &id, &bytes, &is_text);
  const int fd = g_unix_fd_list_get(fds, 0, nullptr);  // a duplicate of our own
  if (fd < 0) return false;

  WebKitFrame* frame = webkit_web_page_get_main_frame(page);
  JSCContext* context = webkit_frame_get_js_context(frame);
  bool handed = false;
  Mapping mapping;
  JSCValue* answer = nullptr;
  if (!is_text) {
    answer = buffer_from_file(context, fd, bytes);
  } else if (map_sealed(fd, bytes, mapping)) {
    answer = string_of(context, mapping);
    if (answer == nullptr) answer = buffer_of(context, mapping);
  }
  if (answer != nullptr) {
    JSCValue* function = jsc_context_evaluate(context, kHandToBridge, -1);
    JSCValue* result = jsc_value_function_call(
        function, G_TYPE_STRING, settings->entry_symbol.c_str(), G_TYPE_DOUBLE,
        static_cast<double>(id), JSC_TYPE_VALUE, answer, G_TYPE_NONE);
    handed = jsc_context_get_exception(context) == nullptr && jsc_value_to_boolean(result);
    jsc_context_clear_exception(context);
    g_object_unref(result);
    g_object_unref(function);
    g_object_unref(answer);
  }
  ::close(fd);
  g_object_unref(context);
  return handed;
}

gboolean on_user_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (std::strcmp(webkit_user_message_get_name(message), wire::kMessageName) != 0) return FALSE;
  const bool handed = hand_over(page, message);
  // Any reply but the delivered one makes the application send the body instead.
  webkit_user_message_send_reply(
      message,
      webkit_user_message_new(handed ? wire::kDeliveredReply : wire::kRefusedReply, nullptr));
  return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_user_message), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* data) {
  auto* variant = const_cast<GVariant*>(data);
  if (variant == nullptr || !g_variant_is_of_type(variant, G_VARIANT_TYPE(wire::kInitParameters)))
    return;  // without its settings the module hands nothing over
  const char* origin = nullptr;
  const char* symbol = nullptr;
  g_variant_get(variant, wire::kInitParameters, &origin, &symbol);
  settings = new Settings{origin, symbol};
  g_free(const_cast<char*>(origin));
  g_free(const_cast<char*>(symbol));
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
}
