/*
 * Speaks HTTP/1.1 over one blocking Boost.Beast socket per HttpClient and turns each response into
 * an HttpReply with lower-cased header names. send opens the connection lazily, writes the request
 * and reads one response. It keeps the connection for the next call unless the server asked to
 * close; a failed write or read drops it and tries once more on a new one. take_reply parses an
 * answer out of a caller's own byte string instead, for code that reads a socket itself.
 */
#include "testing/http_client.hpp"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cctype>

namespace orvane::service::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// The io_context is declared before the socket built on it; the buffer lives across calls because
// bytes read past one response belong to the next.
struct HttpClient::Connection {
  asio::io_context io;
  tcp::socket socket{io};
  beast::flat_buffer buffer;
};

boost::json::value HttpReply::json() const {
  boost::system::error_code ec;
  auto value = boost::json::parse(body, ec);
  // A body that is not JSON, an empty one included, comes back as null instead of throwing.
  return ec ? boost::json::value(nullptr) : value;
}

std::string HttpReply::header(const std::string& name) const {
  auto found = headers.find(name);
  return found == headers.end() ? std::string() : found->second;
}

namespace {

HttpReply reply_of(const http::response<http::string_body>& response) {
  HttpReply reply;
  reply.status = static_cast<int>(response.result_int());
  for (const auto& field : response) {
    std::string name(field.name_string());
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A repeated header is joined to the first with a comma, so two set-cookie fields a=1 and b=2
    // read as "a=1, b=2".
    auto [slot, fresh] = reply.headers.emplace(name, std::string(field.value()));
    if (!fresh) slot->second += ", " + std::string(field.value());
  }
  reply.body = response.body();
  return reply;
}

}  // namespace

std::optional<HttpReply> take_reply(std::string& bytes, bool& failed) {
  failed = false;
  http::response_parser<http::string_body> parser;
  // Raises the body limit to 64 MiB so large test bodies still parse.
  parser.body_limit(64 * 1024 * 1024);
  size_t taken = 0;
  while (taken < bytes.size() && !parser.is_done()) {
    beast::error_code ec;
    size_t used = parser.put(asio::buffer(bytes.data() + taken, bytes.size() - taken), ec);
    taken += used;
    // The bytes end mid-answer: nothing is erased, so the caller can append more and call again.
    if (ec == http::error::need_more) return std::nullopt;
    if (ec) {
      failed = true;
      return std::nullopt;
    }
  }
  if (!parser.is_done()) return std::nullopt;
  // Only a complete answer is removed from the front; bytes after it stay for the next call.
  bytes.erase(0, taken);
  return reply_of(parser.get());
}

HttpClient::HttpClient(std::string host, unsigned short port, std::string source)
    : host_(std::move(host)), port_(port), source_(std::move(source)) {}
HttpClient::~HttpClient() = default;

HttpReply HttpClient::send(const std::string& method, const std::string& target,
                           const std::string& body,
                           const std::map<std::string, std::string>& headers) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    beast::error_code ec;
    if (!connection_) {
      connection_ = std::make_unique<Connection>();
      tcp::endpoint server(asio::ip::make_address(host_), port_);
      // Binding before connecting chooses the local address, and port 0 lets the system pick the
      // port.
      if (!source_.empty()) {
        connection_->socket.open(server.protocol(), ec);
        if (!ec) connection_->socket.bind(tcp::endpoint(asio::ip::make_address(source_), 0), ec);
      }
      if (!ec) connection_->socket.connect(server, ec);
      // A failed connect is not retried: the reply has status 0.
      if (ec) {
        connection_.reset();
        return {};
      }
    }
    http::request<http::string_body> request{http::string_to_verb(method), target, 11};
    request.set(http::field::host, host_);
    for (const auto& [name, value] : headers) request.set(name, value);
    // The default applies only when the map has no key spelled exactly content-type.
    if (!body.empty() && headers.find("content-type") == headers.end()) {
      request.set(http::field::content_type, "application/json");
    }
    request.body() = body;
    request.keep_alive(true);
    request.prepare_payload();
    http::write(connection_->socket, request, ec);
    http::response_parser<http::string_body> parser;
    parser.body_limit(64 * 1024 * 1024);
    // A HEAD answer announces a length but sends no body; without skip the read would wait for
    // one.
    if (method == "HEAD") parser.skip(true);
    if (!ec) http::read(connection_->socket, connection_->buffer, parser, ec);
    if (ec) {
      connection_.reset();  // a closed kept-alive connection: try once more on a new one
      continue;
    }
    HttpReply reply = reply_of(parser.get());
    // When the server asked to close, the next call opens a new connection.
    if (!parser.get().keep_alive()) connection_.reset();
    return reply;
  }
  return {};
}

}  // namespace orvane::service::testing
