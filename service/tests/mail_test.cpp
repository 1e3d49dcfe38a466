// Mail: queued with its link, sent once by whichever server takes it (an outbox folder or
// SMTP), its text dropped once sent; a refused delivery is tried again later.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "crypto.hpp"
#include "fake_smtp.hpp"
#include "mail_sender.hpp"
#include "pg.hpp"
#include "service_fixture.hpp"

namespace orvane::service::testing {
namespace {

namespace fs = std::filesystem;

struct TempFolder {
  fs::path path = fs::temp_directory_path() / ("orvane-mail-" + random_hex(6));
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The outbox files that are mail to `email`.
std::vector<fs::path> mail_files_to(const fs::path& folder, const std::string& email) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (entry.path().extension() != ".eml") continue;
    if (read_file(entry.path()).find("\r\nTo: " + email + "\r\n") != std::string::npos) {
      found.push_back(entry.path());
    }
  }
  return found;
}

// The one line of a mail's text that begins with http: its link.
std::string link_in(const std::string& message) {
  std::istringstream lines(message);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with("http")) return line;
  }
  return {};
}

struct QueueRow {
  bool sent = false;
  bool has_text = false;
  int attempts = 0;
  std::string last_error;
};

std::vector<QueueRow> queue_rows_to(const std::string& email) {
  auto db = PgConnection::open(suite().conninfo);
  EXPECT_TRUE(db.ok());
  std::vector<QueueRow> rows;
  if (!db) return rows;
  auto found = (*db)->exec(
      "SELECT sent_at_ms IS NOT NULL, subject IS NOT NULL OR body IS NOT NULL, attempts,"
      " coalesce(last_error, '') FROM auth.mail_queue WHERE recipient = $1 ORDER BY id",
      {email});
  EXPECT_TRUE(found.ok());
  if (!found) return rows;
  for (int r = 0; r < found->rows(); ++r) {
    rows.push_back({found->at(r, 0) == "t", found->at(r, 1) == "t", std::stoi(found->text(r, 2)),
                    found->text(r, 3)});
  }
  return rows;
}

bool all_sent(const std::string& email) {
  auto rows = queue_rows_to(email);
  return !rows.empty() &&
         std::all_of(rows.begin(), rows.end(), [](const QueueRow& r) { return r.sent; });
}

MailSettings outbox_at(const fs::path& folder) {
  MailSettings mail;
  mail.mail_dir = folder.string();
  mail.poll_ms = 20;
  return mail;
}

TEST(Mail, TheOutboxHoldsOnePrivateFilePerMailWithItsWorkingLink) {
  TempFolder outbox;
  auto service = own_service({}, suite_config(), outbox_at(outbox.path / "outbox"));
  ASSERT_TRUE(service);
  ASSERT_TRUE(service->mail);
  EXPECT_EQ(service->mail->description(), "mail outbox: " + (outbox.path / "outbox").string());
  Api api(service->api_listener->port());
  std::string email = unique_email("outbox");
  ASSERT_EQ(api.send("POST", "/auth/v1/signup", {{"email", email}, {"password", "abcdef"}}).status,
            200);
  ASSERT_TRUE(wait_until([&] { return mail_files_to(outbox.path / "outbox", email).size() == 1; }));
  auto file = mail_files_to(outbox.path / "outbox", email).front();
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600);
  ASSERT_EQ(::stat((outbox.path / "outbox").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700);
  std::string message = read_file(file);
  EXPECT_NE(message.find("\r\nSubject: Confirm your Orvane account\r\n"), std::string::npos);
  EXPECT_NE(message.find("\r\nX-Orvane-Mail-Kind: signup\r\n"), std::string::npos);
  EXPECT_TRUE(message.starts_with("From: Orvane <no-reply@localhost>\r\n")) << message;
  std::string link = link_in(message);
  EXPECT_EQ(link, api.last_link(email));
  ASSERT_TRUE(wait_until([&] { return all_sent(email); }));
  auto rows = queue_rows_to(email);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_FALSE(rows[0].has_text);  // the link lives on in the file only
  // The mailed link works: it confirms the address.
  auto verified = api.send("POST", "/auth/v1/verify",
                           {{"type", "signup"}, {"token_hash", query_value(link, "token_hash")}});
  EXPECT_EQ(verified.status, 200) << verified.body;

  ASSERT_EQ(api.send("POST", "/auth/v1/recover", {{"email", email}}).status, 200);
  ASSERT_TRUE(wait_until([&] { return mail_files_to(outbox.path / "outbox", email).size() == 2; }));
  bool recovery = false;
  for (const auto& f : mail_files_to(outbox.path / "outbox", email)) {
    std::string text = read_file(f);
    if (text.find("\r\nSubject: Reset your Orvane password\r\n") != std::string::npos) {
      recovery = true;
      EXPECT_EQ(link_in(text), api.last_link(email));
    }
  }
  EXPECT_TRUE(recovery);
}

TEST(Mail, TwoServersOnOneDatabaseSendEachMailOnce) {
  TempFolder first, second;
  auto a = own_service({}, suite_config(), outbox_at(first.path));
  auto b = own_service({}, suite_config(), outbox_at(second.path));
  ASSERT_TRUE(a && b);
  // Queued through both servers and the suite's own (which does not send), so each sender
  // both takes its own mail at once and finds the others' on its rounds.
  Api via_a(a->api_listener->port()), via_b(b->api_listener->port()), via_suite;
  Api* apis[] = {&via_a, &via_b, &via_suite};
  std::vector<std::string> emails;
  for (int i = 0; i < 12; ++i) {
    emails.push_back(unique_email("twice"));
    auto reply = apis[i % 3]->send("POST", "/auth/v1/signup",
                                   {{"email", emails.back()}, {"password", "abcdef"}});
    ASSERT_EQ(reply.status, 200) << reply.body;
  }
  for (const auto& email : emails) ASSERT_TRUE(wait_until([&] { return all_sent(email); }));
  std::map<std::string, int> files;  // every mail either server wrote, by name
  for (const auto& folder : {first.path, second.path}) {
    for (const auto& entry : fs::directory_iterator(folder)) ++files[entry.path().filename()];
  }
  for (const auto& [name, count] : files) EXPECT_EQ(count, 1) << name << " sent twice";
  for (const auto& email : emails) {
    EXPECT_EQ(mail_files_to(first.path, email).size() + mail_files_to(second.path, email).size(),
              1u)
        << email;
  }
}

TEST(Mail, SmtpDeliversWithTheEnvironmentsCredentialsAndRetriesARefusal) {
  FakeSmtp smtp;
  std::string email = unique_email("smtp");
  smtp.refuse_first_delivery_to(email);
  MailSettings mail;
  mail.smtp_url = "smtp://127.0.0.1:" + std::to_string(smtp.port());
  mail.from = "Orvane Mail <mail@orvane.test>";
  mail.smtp_user = "mailer";
  mail.smtp_password = "pw-" + random_hex(8);
  mail.poll_ms = 20;
  auto service = own_service({}, suite_config(), mail);
  ASSERT_TRUE(service && service->mail);
  EXPECT_EQ(service->mail->description(), "mail via " + mail.smtp_url);
  Api api(service->api_listener->port());
  ASSERT_EQ(api.send("POST", "/auth/v1/signup", {{"email", email}, {"password", "abcdef"}}).status,
            200);

  // Refused once: still queued with its text, due again later; the failure names no secret.
  ASSERT_TRUE(wait_until([&] {
    auto rows = queue_rows_to(email);
    return rows.size() == 1 && rows[0].attempts == 1;
  }));
  auto rows = queue_rows_to(email);
  EXPECT_FALSE(rows[0].sent);
  EXPECT_TRUE(rows[0].has_text);
  EXPECT_NE(rows[0].last_error.find("451"), std::string::npos) << rows[0].last_error;
  EXPECT_EQ(rows[0].last_error.find(mail.smtp_password), std::string::npos);
  EXPECT_EQ(rows[0].last_error.find("token_hash"), std::string::npos);

  ASSERT_EQ(api.send("POST", "/__test/clock", {{"advanceMs", kMailFirstRetryMs + 1000}}).status,
            200);
  auto delivered_to = [&] {
    std::vector<SmtpDelivery> mine;
    for (const auto& d : smtp.deliveries()) {
      if (d.recipients == std::vector<std::string>{email}) mine.push_back(d);
    }
    return mine;
  };
  ASSERT_TRUE(wait_until([&] { return delivered_to().size() == 1 && all_sent(email); }));
  auto delivery = delivered_to().front();
  EXPECT_EQ(delivery.auth, "mailer:" + mail.smtp_password);
  EXPECT_EQ(delivery.from, "mail@orvane.test");
  EXPECT_NE(delivery.data.find("\r\nSubject: Confirm your Orvane account\r\n"), std::string::npos);
  EXPECT_TRUE(delivery.data.starts_with("From: Orvane Mail <mail@orvane.test>\r\n"));
  EXPECT_EQ(link_in(delivery.data), api.last_link(email));
  EXPECT_FALSE(queue_rows_to(email)[0].has_text);
  EXPECT_EQ(smtp.refused(), 1);
}

TEST(Mail, SettingsThatCannotWorkFailAtStart) {
  struct Case {
    const char* what;
    MailSettings mail;
  };
  MailSettings both;
  both.smtp_url = "smtp://127.0.0.1:25";
  both.mail_dir = "/tmp";
  MailSettings credentials_in_url;
  credentials_in_url.smtp_url = "smtp://user:secret@127.0.0.1:25";
  MailSettings not_smtp;
  not_smtp.smtp_url = "http://127.0.0.1:25";
  MailSettings bad_from;
  bad_from.smtp_url = "smtp://127.0.0.1:25";
  bad_from.from = "Orvane <no address>";
  MailSettings header_injection;
  header_injection.smtp_url = "smtp://127.0.0.1:25";
  header_injection.from = "a@b.test\r\nBcc: c@d.test";
  MailSettings unwritable;
  unwritable.mail_dir = "/proc/orvane-mail";
  const Case cases[] = {{"both", both},
                        {"credentials in the URL", credentials_in_url},
                        {"not smtp", not_smtp},
                        {"no From address", bad_from},
                        {"a From with a line break", header_injection},
                        {"a folder that cannot be made", unwritable}};
  for (const auto& c : cases) {
    auto started = MailSender::start(suite().conninfo, c.mail, false);
    EXPECT_FALSE(started.ok()) << c.what;
    if (!started.ok()) {
      EXPECT_EQ(started.error().message.find("secret"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace orvane::service::testing
