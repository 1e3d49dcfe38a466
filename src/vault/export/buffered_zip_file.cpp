/*
 * Gives the zip library's writer a POSIX file whose unwritten bytes sit in one memory buffer
 * covering the file from offset start on. Seeks only move position; a write inside or at the end
 * of the buffer patches or extends it in memory, and a write before it goes straight to disk with
 * pwrite. A write past the buffer's end flushes it and opens a new buffer at that position. The
 * buffer is written out once it reaches kBufferBytes, and again on close.
 */
#include "vault/export/buffered_zip_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>

namespace orvane::vault {

namespace {

// Written out once this much has gathered.
constexpr std::size_t kBufferBytes = std::size_t{1} << 20;

struct BufferedFile {
  int fd = -1;
  std::string buffer;          // bytes from offset start on, not yet on disk
  std::uint64_t start = 0;     // file offset of buffer[0]
  std::uint64_t position = 0;  // where the next write goes
  // The furthest offset reached on disk, by flushes or by in-place writes before start; end_of
  // needs it when the buffer starts before that point.
  std::uint64_t on_disk = 0;   // bytes of the file written out so far
  bool failed = false;
};

bool write_at(BufferedFile& file, const char* data, std::size_t size, std::uint64_t offset) {
  while (size > 0) {
    const ssize_t wrote = ::pwrite(file.fd, data, size, static_cast<off_t>(offset));
    if (wrote < 0) {
      if (errno == EINTR) continue;
      // The failure stays set: error_file reports it, and close_file fails even if the last flush
      // succeeds.
      file.failed = true;
      return false;
    }
    data += wrote;
    size -= static_cast<std::size_t>(wrote);
    offset += static_cast<std::uint64_t>(wrote);
  }
  return true;
}

bool flush(BufferedFile& file) {
  if (file.buffer.empty()) return true;
  if (!write_at(file, file.buffer.data(), file.buffer.size(), file.start)) return false;
  file.start += file.buffer.size();
  // A max rather than an assignment, since an earlier in-place write may already have gone past
  // the flushed range.
  file.on_disk = std::max(file.on_disk, file.start);
  file.buffer.clear();
  return true;
}

std::uint64_t end_of(const BufferedFile& file) {
  return std::max(file.on_disk, file.start + file.buffer.size());
}

voidpf ZCALLBACK open_file(voidpf, const void* name, int mode) {
  // Only creation is served; a request to open for reading fails with EINVAL.
  if ((mode & ZLIB_FILEFUNC_MODE_CREATE) == 0 || name == nullptr) {
    errno = EINVAL;
    return nullptr;
  }
  const int fd =
      ::open(static_cast<const char*>(name), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  auto* file = new BufferedFile;
  file->fd = fd;
  file->buffer.reserve(kBufferBytes);
  return file;
}

uLong ZCALLBACK read_file(voidpf, voidpf, void*, uLong) {
  errno = EBADF;
  return 0;
}

uLong ZCALLBACK write_file(voidpf, voidpf stream, const void* data, uLong size) {
  auto& file = *static_cast<BufferedFile*>(stream);
  const char* bytes = static_cast<const char*>(data);
  const std::uint64_t buffer_end = file.start + file.buffer.size();
  if (file.position < file.start || file.position > buffer_end) {
    // Back to bytes already written out, or past a gap: in place on disk.
    if (!flush(file)) return 0;
    if (file.position < file.start) {
      if (!write_at(file, bytes, size, file.position)) return 0;
      file.on_disk = std::max(file.on_disk, file.position + size);
      file.position += size;
      return size;
    }
    file.start = file.position;
  }
  const std::size_t at = static_cast<std::size_t>(file.position - file.start);
  // Example: start 100, buffer of 50 bytes, position 140, write of 20: at is 40, the first 10
  // bytes replace buffer[40..50) and the other 10 are appended.
  const std::size_t overlap = std::min<std::size_t>(size, file.buffer.size() - at);
  file.buffer.replace(at, overlap, bytes, overlap);
  file.buffer.append(bytes + overlap, size - overlap);
  file.position += size;
  // One write is appended whole, so the buffer can grow past kBufferBytes before this flush.
  if (file.buffer.size() >= kBufferBytes && !flush(file)) return 0;
  return size;
}

ZPOS64_T ZCALLBACK tell_file(voidpf, voidpf stream) {
  return static_cast<BufferedFile*>(stream)->position;
}

long ZCALLBACK seek_file(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto& file = *static_cast<BufferedFile*>(stream);
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
      file.position = offset;
      return 0;
    case ZLIB_FILEFUNC_SEEK_CUR:
      file.position += offset;
      return 0;
    case ZLIB_FILEFUNC_SEEK_END:
      // The end is the later of what is on disk and the end of the buffer.
      file.position = end_of(file) + offset;
      return 0;
    default:
      errno = EINVAL;
      return -1;
  }
}

int ZCALLBACK close_file(voidpf, voidpf stream) {
  auto* file = static_cast<BufferedFile*>(stream);
  const bool flushed = flush(*file);
  // close may overwrite errno, so the flush's errno is kept and put back when the flush failed.
  const int saved = errno;
  const bool closed = ::close(file->fd) == 0;
  const bool ok = flushed && !file->failed && closed;
  delete file;
  if (!flushed) errno = saved;
  return ok ? 0 : EOF;
}

int ZCALLBACK error_file(voidpf, voidpf stream) {
  return static_cast<BufferedFile*>(stream)->failed ? 1 : 0;
}

}  // namespace

zlib_filefunc64_def buffered_zip_file_functions() {
  zlib_filefunc64_def functions{};
  functions.zopen64_file = open_file;
  functions.zread_file = read_file;
  functions.zwrite_file = write_file;
  functions.ztell64_file = tell_file;
  functions.zseek64_file = seek_file;
  functions.zclose_file = close_file;
  functions.zerror_file = error_file;
  functions.opaque = nullptr;
  return functions;
}

}  // namespace orvane::vault
