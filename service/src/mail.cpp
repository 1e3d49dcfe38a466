/*
 * Builds the mail the service sends. It fills the fixed signup, recovery and reminder texts with a
 * link and queues the link mails as rows of auth.mail_queue inside the caller's transaction. It
 * also turns a queued row into a complete RFC 5322 message. queue_link_mail stores subject and
 * body when the row is queued, while a reminder gets its text only when the sender picks it up
 * through write_reminder. mail_message then adds the headers, takes the Message-ID domain from the
 * From setting through mail_address_of, and converts line ends to CRLF as its last step.
 */
#include "mail.hpp"

#include <ctime>

#include "crypto.hpp"

namespace orvane::service {

namespace {

constexpr const char* kSignupSubject = "Confirm your Orvane account";
constexpr const char* kRecoverySubject = "Reset your Orvane password";
constexpr const char* kSignupText =
    "Confirm your email address to finish creating your Orvane account:\n\n{link}\n\n"
    "The link works once and for 24 hours. If you did not sign up, ignore this mail.\n";
constexpr const char* kRecoveryText =
    "Choose a new password for your Orvane account:\n\n{link}\n\n"
    "The link works once and for one hour. If you did not ask for it, ignore this mail; "
    "your password stays as it is.\n";

constexpr const char* kReminderSubject = "Your Orvane notes are waiting";
constexpr const char* kReminderText =
    "You asked for one reminder on your second day with Orvane, so here it is: your notes are "
    "where you left them.\n\n{link}\n\n"
    "This is the only reminder we send. You turned it on in Settings; security and billing "
    "mail is separate.\n";
constexpr const char* kAppPath = "/app";

// Replaces only the first "{link}" (six characters) in the text; each template here holds exactly
// one.
std::string with_link(std::string text, const std::string& link) {
  text.replace(text.find("{link}"), 6, link);
  return text;
}

// Inserts a CR before every LF, so "a\nb" becomes "a\r\nb"; texts are expected to use bare LF,
// since an existing "\r\n" would turn into "\r\r\n".
std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Formats a millisecond timestamp in UTC, for example 0 gives "Thu, 01 Jan 1970 00:00:00 +0000";
// gmtime_r fills a local struct, so concurrent senders do not share state.
std::string rfc5322_date(int64_t now_ms) {
  std::time_t seconds = static_cast<std::time_t>(now_ms / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", days[utc.tm_wday],
                utc.tm_mday, months[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min,
                utc.tm_sec);
  return text;
}

// Rejects every control byte, CR and LF included, so a From setting cannot add header lines; bytes
// from 0x80 up, as in UTF-8, pass.
bool header_safe(const std::string& text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

}  // namespace

Outcome<Done> queue_link_mail(RequestTx& tx, const std::string& recipient, const std::string& kind,
                              const std::string& link) {
  // Any kind other than "recovery" gets the signup subject and text; both timestamps bind $5, so
  // the new row is due at once.
  bool recovery = kind == "recovery";
  auto queued = tx.db().exec(
      "INSERT INTO auth.mail_queue (recipient, kind, subject, body, created_at_ms,"
      " next_attempt_at_ms) VALUES ($1, $2, $3, $4, $5::bigint, $5::bigint)",
      {recipient, kind, recovery ? kRecoverySubject : kSignupSubject,
       with_link(recovery ? kRecoveryText : kSignupText, link), std::to_string(tx.now_ms())});
  if (!queued) return queued.error();
  return Done{};
}

// The link is the origin followed by "/app"; subject and body are replaced, not appended.
void write_reminder(QueuedMail& mail, const std::string& website_origin) {
  mail.subject = kReminderSubject;
  mail.body = with_link(kReminderText, website_origin + kAppPath);
}

// With a '<', the address is what lies between the last '<' and a '>' that must end the string, so
// "Name <a@b>" gives "a@b" and "Name <a@b> x" gives "". The address must then hold exactly one
// '@', at neither end, and no space, angle bracket or double quote.
std::string mail_address_of(const std::string& from) {
  if (!header_safe(from)) return {};
  std::string address = from;
  size_t open = from.rfind('<');
  if (open != std::string::npos) {
    size_t close = from.find('>', open);
    if (close == std::string::npos || close != from.size() - 1) return {};
    address = from.substr(open + 1, close - open - 1);
  }
  size_t at = address.find('@');
  if (at == std::string::npos || at == 0 || at + 1 == address.size() ||
      address.find('@', at + 1) != std::string::npos ||
      address.find_first_of(" <>\"") != std::string::npos) {
    return {};
  }
  return address;
}

// From goes into the header exactly as configured; only its domain is reused, so "Name
// <no-reply@localhost>" gives a Message-ID ending "@localhost>". The Message-ID joins the queue id
// with random_hex(8).
std::string mail_message(const QueuedMail& mail, const std::string& from, int64_t now_ms) {
  std::string address = mail_address_of(from);
  std::string domain = address.substr(address.find('@') + 1);
  std::string text;
  text += "From: " + from + "\n";
  text += "To: " + mail.recipient + "\n";
  text += "Subject: " + mail.subject + "\n";
  text += "Date: " + rfc5322_date(now_ms) + "\n";
  text += "Message-ID: <" + std::to_string(mail.id) + "." + random_hex(8) + "@" + domain + ">\n";
  text += "MIME-Version: 1.0\n";
  text += "Content-Type: text/plain; charset=utf-8\n";
  text += "Content-Transfer-Encoding: 8bit\n";
  text += "X-Orvane-Mail-Kind: " + mail.kind + "\n";
  text += "\n";
  // SMTP's end of data is a line holding one dot; a body line starting with one is doubled
  // by the SMTP library, and none of our texts has one anyway.
  text += mail.body;
  return crlf(text);
}

}  // namespace orvane::service
