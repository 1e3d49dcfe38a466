/*
 * Serves every request on the scheme. GET, HEAD or a missing method serve pages from the app's
 * page source on a worker pool; POST becomes an IncomingCall routed through the app's router; any
 * other method gets 405. Every path ends in finish on the main thread, which builds the WebKit
 * response and drops the reference taken in handle_scheme_request, so each request must be
 * finished exactly once. Large successful answers try shared memory first and fall back to the
 * body.
 */
#include "platform/gtk/scheme_handler.hpp"

#include <libsoup/soup.h>

#include <boost/json.hpp>
#include <cstring>
#include <memory>
#include <string>

#include "platform/app/ipc/app_origin.hpp"
#include "platform/app/ipc/bridge_script.hpp"
#include "platform/app/ipc/page_request.hpp"
#include "platform/app/ipc/runtime.hpp"
#include "platform/gtk/gtk_app.hpp"
#include "platform/gtk/main_thread.hpp"
#include "platform/gtk/shared_answers.hpp"

namespace orvane::gtk {

namespace {

// Finishes the request on the main thread and lets go of the reference taken for it. The body
// (bytes or text) is handed over as it is, freed once the page has read it.
template <typename Body>
void finish(WebKitURISchemeRequest* request, int status, const std::string& content_type,
            const std::vector<std::pair<std::string, std::string>>& headers, Body body) {
  // The body moves to the heap so the GBytes can point at its storage without a copy; the free
  // func deletes it when the last reference to the bytes goes, which can be after this function
  // returns.
  auto* stored = new Body(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(
      stored->data(), stored->size(), [](gpointer data) { delete static_cast<Body*>(data); },
      stored);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  // The length comes from the bytes themselves, so WebKit always gets an exact content length.
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  SoupMessageHeaders* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : headers)
    soup_message_headers_append(soup_headers, name.c_str(), value.c_str());
  // Replace, not append, so a caller's header of the same name cannot appear twice; every response
  // is no-store.
  soup_message_headers_replace(soup_headers, "Cache-Control", "no-store");
  // The header set replaces the response's own, so it carries the content type too.
  soup_message_headers_replace(soup_headers, "Content-Type", content_type.c_str());
  webkit_uri_scheme_response_set_http_headers(response, soup_headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
  // Releases the reference taken in handle_scheme_request; the request must not be touched after
  // this.
  g_object_unref(request);
}

Bytes text_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

void serve_page(GtkApp& app, WebKitURISchemeRequest* request, const std::string& uri) {
  std::shared_ptr<const PageSource> source = app.page_source();
  if (source == nullptr) {
    // Without a page source the 500 is answered at once, on this thread.
    finish(request, 500, "text/plain", {}, text_bytes(kNoPageSourceText));
    return;
  }
  // Pages may need decompressing: the page source answers on a worker, never on this thread.
  auto job = [source = std::move(source), request, path = page_request_path(uri)] {
    PageResponse page = source->serve(path);
    // The answer is computed on a worker thread, but finish is always run on the main thread.
    run_on_main([request, page = std::move(page)]() mutable {
      finish(request, page.status, page.content_type, page.headers, std::move(page.body));
    });
  };
  boost::asio::post(runtime::blocking_pool(), std::move(job));
}

Bytes read_body(WebKitURISchemeRequest* request) {
  Bytes body;
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (stream == nullptr) return body;
  // A short read from g_input_stream_read_all means end of stream. A 40000-byte body reads 16384,
  // 16384, then 7232 and stops. A body of exactly 32768 bytes needs one more read that returns 0.
  // A read error stops with what was read so far.
  std::uint8_t buffer[16384];
  for (;;) {
    gsize got = 0;
    if (!g_input_stream_read_all(stream, buffer, sizeof buffer, &got, nullptr, nullptr)) break;
    body.insert(body.end(), buffer, buffer + got);
    if (got < sizeof buffer) break;
  }
  g_object_unref(stream);
  return body;
}

// A successful answer: a large one goes through shared memory when the page can take it that
// way, the response then naming it; otherwise, or when the hand-over fails, in the body.
template <typename Body>
void answer_ok(WebKitURISchemeRequest* request, const char* content_type, Body body) {
  // Below the threshold the answer goes straight into the body.
  if (body.size() < kSharedAnswerMinBytes) {
    finish(request, 200, content_type, {}, std::move(body));
    return;
  }
  // The shared_ptr keeps the bytes behind the string_view valid until the callback runs, and lets
  // the fallback still move them into the body.
  auto held = std::make_shared<Body>(std::move(body));
  const std::string_view bytes(reinterpret_cast<const char*>(held->data()), held->size());
  // Only JSON is marked as text, so the extension tries it as a string; octet-stream always
  // arrives as an ArrayBuffer.
  const bool is_text = std::string_view(content_type).starts_with("application/json");
  send_shared_answer(
      webkit_uri_scheme_request_get_web_view(request), bytes, is_text,
      [request, content_type, held](std::optional<std::uint64_t> id) {
        if (id) {
          // On delivery the body is empty and the header names the id under which the page's
          // bridge already holds the answer.
          finish(request, 200, content_type, {{kSharedAnswerHeader, std::to_string(*id)}}, Body{});
        } else {
          finish(request, 200, content_type, {}, std::move(*held));
        }
      });
}

void answer_call(WebKitURISchemeRequest* request, CommandReply reply) {
  // Errors are always plain text with status 400 and never go through shared memory.
  if (auto* error = std::get_if<CommandError>(&reply)) {
    finish(request, 400, "text/plain; charset=utf-8", {}, text_bytes(error->message));
  } else if (auto* bytes = std::get_if<Bytes>(&reply)) {
    answer_ok(request, "application/octet-stream", std::move(*bytes));
  } else if (auto* json = std::get_if<JsonText>(&reply)) {
    answer_ok(request, "application/json", std::move(json->text));
  } else {
    answer_ok(request, "application/json",
              boost::json::serialize(std::get<boost::json::value>(reply)));
  }
}

void handle_call(GtkApp& app, WebKitURISchemeRequest* request, const std::string& uri) {
  // One answer, from any thread; it is always marshalled to the main thread.
  Responder responder([request](CommandReply reply) {
    run_on_main(
        [request, reply = std::move(reply)]() mutable { answer_call(request, std::move(reply)); });
  });
  const std::string path = page_request_path(uri);
  // A bad origin or path is answered through the same responder, so it too finishes on the main
  // thread.
  if (!is_app_origin(uri) || !path.starts_with(kIpcPathPrefix)) {
    responder.answer(CommandError(kBadCommandPathText));
    return;
  }

  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  std::optional<std::string> key;
  std::string content_type;
  if (headers != nullptr) {
    // A missing invoke-key header leaves key empty (no value), which is distinct from a header
    // with an empty value.
    if (const char* value = soup_message_headers_get_one(headers, kInvokeKeyHeader)) key = value;
    if (const char* value = soup_message_headers_get_one(headers, "Content-Type"))
      content_type = value;
  }
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const char* shown = view ? webkit_web_view_get_uri(view) : nullptr;

  IncomingCall call;
  call.command = path.substr(std::strlen(kIpcPathPrefix));
  call.invoke_key = std::move(key);
  call.page_url = shown ? shown : "";
  call.window_label = view ? app.label_of(view) : "";
  Bytes body = read_body(request);
  // Only an octet-stream content type keeps the raw bytes. Anything else is parsed as JSON, and an
  // empty body becomes {}, so a POST with no body and no content type carries payload {}.
  if (content_type.starts_with("application/octet-stream")) {
    call.payload = std::move(body);
  } else {
    boost::system::error_code error;
    const std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
    boost::json::value value =
        text.empty() ? boost::json::value(boost::json::object()) : boost::json::parse(text, error);
    // A parse failure is not answered here: the call is still routed, carrying the error text in
    // payload_error.
    if (error) {
      call.payload_error = kArgumentsNotJsonLead + error.message();
    } else {
      call.payload = std::move(value);
    }
  }
  call.responder = std::move(responder);
  app.router().route(std::move(call), app);
}

}  // namespace

void handle_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto& app = *static_cast<GtkApp*>(data);
  // The reference is taken before dispatch, because pages and calls finish later from callbacks.
  g_object_ref(request);  // released by finish()
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const char* uri_text = webkit_uri_scheme_request_get_uri(request);
  const std::string uri = uri_text ? uri_text : "";
  // A request without a method is served like a GET.
  if (method == nullptr || std::strcmp(method, "GET") == 0 || std::strcmp(method, "HEAD") == 0) {
    serve_page(app, request, uri);
  } else if (std::strcmp(method, "POST") == 0) {
    handle_call(app, request, uri);
  } else {
    finish(request, 405, "text/plain", {}, text_bytes(kMethodNotAllowedText));
  }
}

}  // namespace orvane::gtk
