// A blocking HTTP/1.1 client for tests and the benchmark (loopback only): one kept-alive
// connection, reopened when the server closed it.
#pragma once

#include <boost/json.hpp>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace orvane::service::testing {

struct HttpReply {
  int status = 0;                              // 0: no answer (connection failed)
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  boost::json::value json() const;
  std::string header(const std::string& name) const;
};

// Takes one whole answer off the front of `bytes`; nothing while it is incomplete (or, with
// `failed` set, when the bytes are not an answer).
std::optional<HttpReply> take_reply(std::string& bytes, bool& failed);

class HttpClient {
 public:
  // `source`: the local address to connect from (any 127.x.y.z on loopback), so that a test
  // can be several clients; empty: the system's choice.
  HttpClient(std::string host, unsigned short port, std::string source = "");
  ~HttpClient();
  HttpReply send(const std::string& method, const std::string& target, const std::string& body = "",
                 const std::map<std::string, std::string>& headers = {});

 private:
  struct Connection;
  std::string host_;
  unsigned short port_;
  std::string source_;
  std::unique_ptr<Connection> connection_;
};

}  // namespace orvane::service::testing
