/*
 * Computes the SHA-256 of a regular file through OpenSSL's EVP interface. The type check and the
 * reading both go through one descriptor, so they apply to the same opened file. Any failure of
 * open, fstat, a read or a digest call returns an error text instead of a partial digest.
 */
#include "watcher/file_digest.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/os/files.hpp"
#include "platform/os/sys_error.hpp"

namespace orvane::watcher {

Result<Digest> sha256_file(const std::string& path) {
  os::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd.valid()) return fail(os::last_error_text());
  struct stat info {};
  if (fstat(fd.get(), &info) != 0) return fail(os::last_error_text());
  // O_NONBLOCK lets open return at once on a FIFO; this check then refuses it, and any other file
  // that is not regular, before anything is read.
  if (!S_ISREG(info.st_mode)) return fail(os::kNotRegularFileText);

  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                  &EVP_MD_CTX_free);
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
    return fail(kDigestFailedText);
  }
  unsigned char piece[kDigestPieceBytes];
  for (;;) {
    const ssize_t got = ::read(fd.get(), piece, sizeof piece);
    if (got < 0) {
      // A read interrupted by a signal is retried rather than treated as a failure.
      if (errno == EINTR) continue;
      return fail(os::last_error_text());
    }
    if (got == 0) break;
    if (EVP_DigestUpdate(context.get(), piece, static_cast<std::size_t>(got)) != 1) {
      return fail(kDigestFailedText);
    }
  }
  Digest digest{};
  unsigned int length = 0;
  // SHA-256 yields 32 bytes; any other length reported is treated as a failure.
  if (EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1 || length != digest.size()) {
    return fail(kDigestFailedText);
  }
  return digest;
}

}  // namespace orvane::watcher
