// Sends queued mail: one thread per server that looks for due mail (at once when this server
// queued some, else every poll interval), takes a batch with FOR UPDATE SKIP LOCKED so other
// servers skip it, hands each mail to the transport and marks it sent in the same
// transaction, dropping its text. A failed mail is tried again later; after a day it is
// given up, its text dropped too.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "mail.hpp"
#include "outcome.hpp"
#include "pg.hpp"
#include "polling_worker.hpp"
#include "service_config.hpp"

namespace orvane::service {

// Delivers one whole message; a failure's text names no secret (it is logged and kept).
using MailTransport = std::function<Outcome<Done>(const QueuedMail&, const std::string&)>;

// The transports, checked at start: an unusable setting fails there, not at the first mail.
Outcome<MailTransport> smtp_transport(const MailSettings& settings);
Outcome<MailTransport> outbox_transport(const std::string& folder);

inline constexpr int64_t kMailGiveUpMs = 24LL * 3600 * 1000;
inline constexpr int64_t kMailFirstRetryMs = 30 * 1000;
inline constexpr int64_t kMailLongestRetryMs = 10 * 60 * 1000;

class MailSender {
 public:
  // `test_clock`: the service runs with test hooks, so due times follow the test clock.
  static Outcome<std::unique_ptr<MailSender>> start(const std::string& conninfo,
                                                    const MailSettings& settings, bool test_clock);
  ~MailSender();
  void nudge() { worker_.nudge(); }
  void stop() { worker_.stop(); }
  // The start line: "mail outbox: <folder>" or "mail via <url>".
  const std::string& description() const { return description_; }

 private:
  MailSender(std::string conninfo, MailSettings settings, MailTransport transport, bool test_clock,
             std::string description);
  // One batch; answers how many mails it took (0 when none was due or the database failed).
  size_t send_batch();

  std::string conninfo_;
  MailSettings settings_;
  MailTransport transport_;
  bool test_clock_;
  std::string description_;
  std::unique_ptr<PgConnection> db_;
  // Last, so it stops before the members its rounds use go.
  PollingWorker worker_;
};

// The server's start line when it does not send.
inline constexpr const char* kMailNotSent = "mail is not sent by this server";

}  // namespace orvane::service
