#include "fake_smtp.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/beast/core/detail/base64.hpp>

namespace orvane::service::testing {

namespace {

bool send_line(int fd, const std::string& line) {
  std::string text = line + "\r\n";
  return ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
}

// The next CRLF-ended line, "" with `ok` false when the peer went away.
std::string read_line(int fd, std::string& buffer, bool& ok) {
  while (true) {
    size_t end = buffer.find("\r\n");
    if (end != std::string::npos) {
      std::string line = buffer.substr(0, end);
      buffer.erase(0, end + 2);
      return line;
    }
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0) break;
    char chunk[4096];
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) break;
    buffer.append(chunk, static_cast<size_t>(n));
  }
  ok = false;
  return {};
}

std::string decode_plain(const std::string& encoded) {
  std::string out(boost::beast::detail::base64::decoded_size(encoded.size()), '\0');
  auto [written, read] =
      boost::beast::detail::base64::decode(out.data(), encoded.data(), encoded.size());
  out.resize(written);
  // "\0user\0password"
  size_t first = out.find('\0');
  size_t second = out.find('\0', first + 1);
  if (first == std::string::npos || second == std::string::npos) return "?";
  return out.substr(first + 1, second - first - 1) + ":" + out.substr(second + 1);
}

std::string address_in(const std::string& line) {
  size_t open = line.find('<');
  size_t close = line.find('>', open);
  if (open == std::string::npos || close == std::string::npos) return {};
  return line.substr(open + 1, close - open - 1);
}

}  // namespace

FakeSmtp::FakeSmtp() {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(listener_, 16);
  socklen_t length = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { serve(); });
}

FakeSmtp::~FakeSmtp() {
  stopping_ = true;
  ::shutdown(listener_, SHUT_RDWR);
  if (thread_.joinable()) thread_.join();
  ::close(listener_);
}

void FakeSmtp::refuse_first_delivery_to(const std::string& address) {
  std::lock_guard lock(mutex_);
  refuse_for_ = address;
}

std::vector<SmtpDelivery> FakeSmtp::deliveries() {
  std::lock_guard lock(mutex_);
  return deliveries_;
}

void FakeSmtp::serve() {
  while (!stopping_) {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    session(fd);  // one client at a time is all a sender needs
    ::close(fd);
  }
}

void FakeSmtp::session(int fd) {
  std::string buffer;
  bool ok = true;
  SmtpDelivery current;
  if (!send_line(fd, "220 fake-smtp ready")) return;
  while (ok && !stopping_) {
    std::string line = read_line(fd, buffer, ok);
    if (!ok) return;
    std::string verb = line.substr(0, line.find(' '));
    for (auto& c : verb) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (verb == "EHLO") {
      ok = send_line(fd, "250-fake-smtp") && send_line(fd, "250 AUTH PLAIN");
    } else if (verb == "AUTH") {
      std::string rest = line.size() > 11 ? line.substr(11) : "";  // after "AUTH PLAIN "
      if (rest.empty()) {
        ok = send_line(fd, "334 ");
        rest = read_line(fd, buffer, ok);
      }
      current.auth = decode_plain(rest);
      ok = ok && send_line(fd, "235 accepted");
    } else if (verb == "MAIL") {
      current.from = address_in(line);
      current.recipients.clear();
      ok = send_line(fd, "250 ok");
    } else if (verb == "RCPT") {
      current.recipients.push_back(address_in(line));
      ok = send_line(fd, "250 ok");
    } else if (verb == "DATA") {
      bool refuse = false;
      {
        std::lock_guard lock(mutex_);
        for (const auto& r : current.recipients) {
          if (!refuse_for_.empty() && r == refuse_for_) refuse = true;
        }
        if (refuse) refuse_for_.clear();
      }
      if (refuse) {
        ++refused_;
        ok = send_line(fd, "451 try again later");
        continue;
      }
      ok = send_line(fd, "354 go on");
      std::string data;
      while (ok) {
        std::string text = read_line(fd, buffer, ok);
        if (text == ".") break;
        data += (text.starts_with("..") ? text.substr(1) : text) + "\r\n";
      }
      if (!ok) return;
      current.data = data;
      {
        std::lock_guard lock(mutex_);
        deliveries_.push_back(current);
      }
      ok = send_line(fd, "250 queued");
    } else if (verb == "RSET" || verb == "NOOP") {
      ok = send_line(fd, "250 ok");
    } else if (verb == "QUIT") {
      send_line(fd, "221 bye");
      return;
    } else {
      ok = send_line(fd, "502 not here");
    }
  }
}

}  // namespace orvane::service::testing
