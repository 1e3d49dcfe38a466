/*
 * Runs the background sender that drains auth.mail_queue. start picks one transport (SMTP or the
 * outbox folder), builds the sender and hands send_batch to a worker at the configured poll
 * interval. Each send_batch keeps its own database connection, locks the due rows in one
 * transaction, sends each through the transport, and records sent, retry or given up before
 * committing.
 */
#include "mail_sender.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "request_tx.hpp"

namespace orvane::service {

namespace {

// Must equal the LIMIT 20 in kDue: the worker callback compares the returned row count against it.
constexpr size_t kBatch = 20;
// FOR UPDATE SKIP LOCKED makes two senders on one queue take different rows rather than wait on or
// resend the same ones; ORDER BY id sends the oldest first.
constexpr const char* kDue =
    "SELECT id, recipient, kind, subject, body, created_at_ms, attempts FROM auth.mail_queue"
    " WHERE sent_at_ms IS NULL AND failed_at_ms IS NULL AND next_attempt_at_ms <= $1::bigint"
    " ORDER BY id LIMIT 20 FOR UPDATE SKIP LOCKED";
// Subject and body are cleared once a mail is sent or given up, so the text stays only while it
// can still go out.
constexpr const char* kSent =
    "UPDATE auth.mail_queue SET sent_at_ms = $2::bigint, subject = NULL, body = NULL,"
    " attempts = attempts + 1, last_error = NULL WHERE id = $1::bigint";
constexpr const char* kRetry =
    "UPDATE auth.mail_queue SET attempts = attempts + 1, next_attempt_at_ms = $2::bigint,"
    " last_error = $3 WHERE id = $1::bigint";
// Setting failed_at_ms keeps the row out of kDue for good; attempts stays as it was.
constexpr const char* kGivenUp =
    "UPDATE auth.mail_queue SET failed_at_ms = $2::bigint, subject = NULL, body = NULL"
    " WHERE id = $1::bigint";
constexpr const char* kTestOffset = "SELECT offset_ms FROM app.test_clock WHERE id = 1";

}  // namespace

Outcome<std::unique_ptr<MailSender>> MailSender::start(const std::string& conninfo,
                                                       const MailSettings& settings,
                                                       bool test_clock) {
  // Setting both is refused; with no smtp_url the outbox is used, and outbox_transport itself
  // refuses an empty mail_dir.
  if (!settings.smtp_url.empty() && !settings.mail_dir.empty()) {
    return api_error(400, "invalid_setting", "Choose --smtp or --mail-dir, not both");
  }
  Outcome<MailTransport> transport =
      settings.smtp_url.empty() ? outbox_transport(settings.mail_dir) : smtp_transport(settings);
  if (!transport) return transport.error();
  std::string description;
  if (settings.smtp_url.empty()) {
    std::error_code ec;
    description = "mail outbox: " + std::filesystem::absolute(settings.mail_dir, ec).string();
  } else {
    description = "mail via " + settings.smtp_url;
  }
  std::unique_ptr<MailSender> sender(new MailSender(conninfo, settings, std::move(*transport),
                                                    test_clock, std::move(description)));
  // The callback answers true only when a full batch of 20 was taken, the sign that more rows may
  // be due.
  sender->worker_.start(std::chrono::milliseconds(sender->settings_.poll_ms),
                        [s = sender.get()] { return s->send_batch() == kBatch; });
  return sender;
}

MailSender::MailSender(std::string conninfo, MailSettings settings, MailTransport transport,
                       bool test_clock, std::string description)
    : conninfo_(std::move(conninfo)),
      settings_(std::move(settings)),
      transport_(std::move(transport)),
      test_clock_(test_clock),
      description_(std::move(description)) {}

MailSender::~MailSender() { stop(); }

// Reopens the connection when it is missing or unhealthy. On any database failure it drops the
// connection and returns 0; otherwise it returns how many due rows it handled, whatever became of
// each.
size_t MailSender::send_batch() {
  if (!db_ || !db_->healthy()) {
    auto opened = PgConnection::open(conninfo_);
    if (!opened) return 0;  // the database is away: the next round tries again
    db_ = std::move(*opened);
  }
  auto fail = [&] {
    db_.reset();  // whatever state it is in, a fresh connection next round
    return size_t{0};
  };
  if (!db_->exec_script(kBegin)) return fail();
  int64_t now = system_now_ms();
  if (test_clock_) {
    auto offset = db_->exec(kTestOffset);
    if (!offset) return fail();
    // Without a test_clock row the system time is used unchanged.
    if (offset->rows() == 1) now += std::stoll(offset->text(0, 0));
  }
  auto due = db_->exec(kDue, {std::to_string(now)});
  if (!due) return fail();
  std::string from = settings_.from.empty() ? kDefaultMailFrom : settings_.from;
  for (int row = 0; row < due->rows(); ++row) {
    QueuedMail mail{std::stoll(due->text(row, 0)), due->text(row, 1), due->text(row, 2),
                    due->text(row, 3), due->text(row, 4)};
    // Reminder rows are queued without text, so it is written here just before sending.
    if (mail.kind == "reminder") write_reminder(mail, settings_.website_origin);
    std::string id = due->text(row, 0);
    int64_t created = std::stoll(due->text(row, 5));
    int attempts = std::stoi(due->text(row, 6));
    // Age is checked before sending, so a mail older than kMailGiveUpMs is not tried again; the
    // log line gives its attempt count.
    if (now - created > kMailGiveUpMs) {
      std::fprintf(stderr, "orvane-service: mail %s given up after %d attempts\n", id.c_str(),
                   attempts);
      if (!db_->exec(kGivenUp, {id, std::to_string(now)})) return fail();
      continue;
    }
    auto delivered = transport_(mail, mail_message(mail, from, now));
    if (delivered) {
      if (!db_->exec(kSent, {id, std::to_string(now)})) return fail();
      continue;
    }
    // The wait doubles with each attempt and stops at kMailLongestRetryMs; 0 attempts gives
    // kMailFirstRetryMs and 3 gives eight times it. The shift is capped at 10, so the value cannot
    // overflow.
    int64_t wait = std::min(kMailLongestRetryMs, kMailFirstRetryMs << std::min(attempts, 10));
    std::fprintf(stderr, "orvane-service: mail %s not sent: %s\n", id.c_str(),
                 delivered.error().message.c_str());
    if (!db_->exec(kRetry, {id, std::to_string(now + wait), delivered.error().message})) {
      return fail();
    }
  }
  if (!db_->exec_script(kCommit)) return fail();
  return static_cast<size_t>(due->rows());
}

}  // namespace orvane::service
