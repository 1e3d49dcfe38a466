// The outbox: one file per mail in a folder, readable by its owner only, for a machine without
// a mail server (the local service of `scripts/run`) or a test that reads what was mailed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "mail_sender.hpp"

namespace orvane::service {

namespace fs = std::filesystem;

namespace {

constexpr const char* kOutboxUnusable = "The mail folder cannot be used";
constexpr const char* kOutboxWriteFailed = "Could not write the mail file";

Outcome<Done> write_private_file(const fs::path& target, const std::string& text) {
  // Under a temporary name first: a reader of the folder never sees half a mail.
  fs::path temporary = target.parent_path() / ("." + target.filename().string() + ".tmp");
  ::unlink(temporary.c_str());
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return api_error(500, "mail_failed", kOutboxWriteFailed, std::strerror(errno));
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int error = errno;
      ::close(fd);
      ::unlink(temporary.c_str());
      return api_error(500, "mail_failed", kOutboxWriteFailed, std::strerror(error));
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(temporary.c_str(), target.c_str()) != 0) {
    int error = errno;
    ::unlink(temporary.c_str());
    return api_error(500, "mail_failed", kOutboxWriteFailed, std::strerror(error));
  }
  return Done{};
}

}  // namespace

Outcome<MailTransport> outbox_transport(const std::string& folder) {
  std::error_code ec;
  fs::path path = fs::absolute(folder, ec);
  if (ec || folder.empty()) return api_error(400, "invalid_setting", kOutboxUnusable, folder);
  if (!fs::exists(path, ec)) {
    if (!fs::create_directories(path, ec) || ec) {
      return api_error(400, "invalid_setting", kOutboxUnusable, ec.message());
    }
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace, ec);
  }
  if (!fs::is_directory(path, ec) || ::access(path.c_str(), W_OK) != 0) {
    return api_error(400, "invalid_setting", kOutboxUnusable, path.string());
  }
  return MailTransport([path](const QueuedMail& mail, const std::string& message) {
    return write_private_file(path / (std::to_string(mail.id) + ".eml"), message);
  });
}

}  // namespace orvane::service
