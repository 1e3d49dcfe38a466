// A small SMTP server of the tests' own on loopback: enough of the protocol for libcurl to
// deliver (EHLO, AUTH PLAIN, MAIL, RCPT, DATA, QUIT), keeping every message it accepted. It
// can refuse the first delivery to one address, as a busy server does (451).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvane::service::testing {

struct SmtpDelivery {
  std::string auth;  // the AUTH PLAIN credentials as "user:password", "" without AUTH
  std::string from;
  std::vector<std::string> recipients;
  std::string data;  // the message, without the final dot line
};

class FakeSmtp {
 public:
  FakeSmtp();
  ~FakeSmtp();
  uint16_t port() const { return port_; }
  void refuse_first_delivery_to(const std::string& address);
  std::vector<SmtpDelivery> deliveries();
  int refused() const { return refused_; }

 private:
  void serve();
  void session(int fd);
  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> refused_{0};
  std::mutex mutex_;
  std::vector<SmtpDelivery> deliveries_;
  std::string refuse_for_;
  std::thread thread_;
};

}  // namespace orvane::service::testing
