// Mail the service sends: the texts of the link mails, their queue in the database, and the
// message form (RFC 5322, plain UTF-8 text) both ways of sending write.
#pragma once

#include <cstdint>
#include <string>

#include "outcome.hpp"
#include "request_tx.hpp"

namespace orvane::service {

inline constexpr const char* kDefaultMailFrom = "Orvane <no-reply@localhost>";

// One mail as the queue holds it until it is sent.
struct QueuedMail {
  int64_t id = 0;
  std::string recipient;
  std::string kind;  // "signup", "recovery", "reminder"
  std::string subject;
  std::string body;
};

// Queues the mail that carries `link` to `recipient`, inside the transaction that made the
// link (as orvane_auth).
Outcome<Done> queue_link_mail(RequestTx& tx, const std::string& recipient, const std::string& kind,
                              const std::string& link);

// The second-day reminder is queued without text (a day ahead, by the account's choice); the
// sender writes it when it goes out, pointing at the pages of `website_origin`.
void write_reminder(QueuedMail& mail, const std::string& website_origin);

// The whole message, CRLF line ends, as an SMTP server or a mail program reads it.
std::string mail_message(const QueuedMail& mail, const std::string& from, int64_t now_ms);

// The bare address of a From setting ("Name <a@b>" or "a@b"), or "" when it is not one we
// would put in a header (no control characters, one "@").
std::string mail_address_of(const std::string& from);

}  // namespace orvane::service
