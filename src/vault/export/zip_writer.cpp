#include "vault/export/zip_writer.hpp"

#include <fcntl.h>
#include <minizip/zip.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/os/files.hpp"
#include "platform/os/sys_error.hpp"
#include "vault/export/buffered_zip_file.hpp"

namespace orvane::vault {

namespace {

constexpr int kLevel = 6;
// A deflater keeps its output room between entries up to this size; a larger entry's room goes
// back once it is copied out, so a few large files do not leave every thread holding one.
constexpr std::size_t kKeptScratchBytes = std::size_t{1} << 20;
// "Made by" Unix, format version 2.0: readers take the high half of the external
// attributes as the Unix mode only from a Unix maker.
constexpr uLong kVersionMadeBy = (3u << 8) | 20u;
constexpr uLong kUtf8NameFlag = 1u << 11;
constexpr uLong kRegularFileMode = 0100644;
// 1980-01-01 00:00:00 in MS-DOS form: day 1, month 1, year 0 in the high word; time 0.
constexpr uLong kEarliestDosDate = ((1u << 5) | 1u) << 16;

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kLocatorSize = 20;

void put(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint64_t get(const unsigned char* in, int bytes) {
  std::uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | in[i];
  return value;
}

// The minizip release Debian ships writes the ZIP64 end records only past 4 GiB, so an
// archive of more than 65,535 small entries would end with a count capped at 0xFFFF and no
// record of the real one. When that is so, the plain end record is replaced by the ZIP64
// record, its locator and the plain record again.
Result<void> add_zip64_end_records(const std::string& path, std::uint64_t entries) {
  os::UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
  if (!fd.valid()) return fail(os::last_error_text());
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return fail(os::last_error_text());
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (size < kEndSize + kLocatorSize) return fail(kZipInternalErrorText);
  unsigned char tail[kEndSize + kLocatorSize];
  if (::pread(fd.get(), tail, sizeof tail, static_cast<off_t>(size - sizeof tail)) !=
      static_cast<ssize_t>(sizeof tail)) {
    return fail(os::last_error_text());
  }
  const unsigned char* end = tail + kLocatorSize;
  if (get(end, 4) != kEndSignature) return fail(kZipInternalErrorText);
  if (get(tail, 4) == kZip64LocatorSignature) return {};  // the writer made them itself
  const std::uint64_t directory_size = get(end + 12, 4);
  const std::uint64_t directory_offset = get(end + 16, 4);
  const std::uint64_t records_at = size - kEndSize;

  std::string records;
  put(records, kZip64EndSignature, 4);
  put(records, 44, 8);  // size of the rest of this record
  put(records, 45, 2);  // made by: format 4.5
  put(records, 45, 2);  // needed to extract: 4.5
  put(records, 0, 4);   // this disk
  put(records, 0, 4);   // disk of the central directory
  put(records, entries, 8);
  put(records, entries, 8);
  put(records, directory_size, 8);
  put(records, directory_offset, 8);
  put(records, kZip64LocatorSignature, 4);
  put(records, 0, 4);  // disk of the ZIP64 record
  put(records, records_at, 8);
  put(records, 1, 4);  // disks in all
  records.append(reinterpret_cast<const char*>(end), kEndSize);
  if (::pwrite(fd.get(), records.data(), records.size(), static_cast<off_t>(records_at)) !=
      static_cast<ssize_t>(records.size())) {
    return fail(os::last_error_text());
  }
  return fd.close();
}

std::string zip_error_text(int code) {
  switch (code) {
    case ZIP_ERRNO:
      return errno != 0 ? os::last_error_text() : os::system_error_text(EIO);
    case ZIP_PARAMERROR:
      return kZipParamErrorText;
    case ZIP_BADZIPFILE:
      return kZipBadFileText;
    default:
      return kZipInternalErrorText;
  }
}

}  // namespace

struct EntryDeflater::Stream {
  z_stream z{};
};

EntryDeflater::EntryDeflater() : stream_(new Stream) {
  // -MAX_WBITS: raw deflate, the form a zip entry stores.
  if (deflateInit2(&stream_->z, kLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    std::abort();  // only fails for bad parameters or no memory
  }
}

EntryDeflater::~EntryDeflater() {
  deflateEnd(&stream_->z);
  delete stream_;
}

DeflatedEntry EntryDeflater::deflate(std::string_view bytes) {
  DeflatedEntry entry;
  entry.size = bytes.size();
  entry.crc32 = static_cast<std::uint32_t>(
      crc32_z(crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
  z_stream& z = stream_->z;
  deflateReset(&z);
  // Deflate into the kept room, then copy out only what it wrote: the entry holds no slack.
  const std::size_t bound = deflateBound(&z, static_cast<uLong>(bytes.size()));
  if (scratch_.size() < bound) scratch_.resize(bound);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.next_out = reinterpret_cast<Bytef*>(scratch_.data());
  std::size_t in_left = bytes.size();
  std::size_t out_left = bound;
  int status = Z_OK;
  // avail_in and avail_out are 32-bit: feed inputs near 4 GiB in pieces.
  while (status != Z_STREAM_END) {
    z.avail_in = static_cast<uInt>(std::min<std::size_t>(in_left, UINT_MAX));
    z.avail_out = static_cast<uInt>(std::min<std::size_t>(out_left, UINT_MAX));
    const uInt in_before = z.avail_in;
    const uInt out_before = z.avail_out;
    status = ::deflate(&z, z.avail_in == in_left ? Z_FINISH : Z_NO_FLUSH);
    if (status == Z_STREAM_ERROR) std::abort();  // only a broken stream state gives this
    in_left -= in_before - z.avail_in;
    out_left -= out_before - z.avail_out;
    if (status == Z_BUF_ERROR && out_left == 0) {
      // deflateBound is an upper bound; running out would be a zlib fault.
      std::abort();
    }
  }
  entry.data.assign(scratch_.data(), bound - out_left);
  if (scratch_.size() > kKeptScratchBytes) std::string().swap(scratch_);
  return entry;
}

struct StreamDeflater::Stream {
  z_stream z{};
};

StreamDeflater::StreamDeflater() : stream_(new Stream) {
  if (deflateInit2(&stream_->z, kLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    std::abort();  // only fails for bad parameters or no memory
  }
}

StreamDeflater::~StreamDeflater() {
  deflateEnd(&stream_->z);
  delete stream_;
}

void StreamDeflater::reset() {
  deflateReset(&stream_->z);
  crc_ = static_cast<std::uint32_t>(crc32_z(0, nullptr, 0));
  size_ = 0;
}

std::string_view StreamDeflater::feed(std::string_view piece, bool last) {
  z_stream& z = stream_->z;
  crc_ = static_cast<std::uint32_t>(
      crc32_z(crc_, reinterpret_cast<const Bytef*>(piece.data()), piece.size()));
  size_ += piece.size();
  const std::size_t bound = deflateBound(&z, static_cast<uLong>(piece.size())) + 64;
  if (out_.size() < bound) out_.resize(bound);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
  z.avail_in = static_cast<uInt>(piece.size());
  std::size_t written = 0;
  for (;;) {
    if (written == out_.size()) out_.resize(out_.size() * 2);
    z.next_out = reinterpret_cast<Bytef*>(out_.data() + written);
    z.avail_out = static_cast<uInt>(out_.size() - written);
    const uInt room = z.avail_out;
    const int status = ::deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
    if (status == Z_STREAM_ERROR) std::abort();  // only a broken stream state gives this
    written += room - z.avail_out;
    if (last ? status == Z_STREAM_END : (z.avail_in == 0 && z.avail_out != 0)) break;
  }
  return std::string_view(out_.data(), written);
}

ZipWriter::~ZipWriter() {
  if (zip_ != nullptr) zipClose(static_cast<zipFile>(zip_), nullptr);
}

Result<void> ZipWriter::open(const std::string& path) {
  errno = 0;
  path_ = path;
  zlib_filefunc64_def file = buffered_zip_file_functions();
  zip_ = zipOpen2_64(path.c_str(), APPEND_STATUS_CREATE, nullptr, &file);
  if (zip_ == nullptr) {
    return fail(errno != 0 ? os::last_error_text() : os::system_error_text(EIO));
  }
  return {};
}

Result<void> ZipWriter::start_entry(const std::string& name) {
  zip_fileinfo info{};
  info.dosDate = kEarliestDosDate;
  info.external_fa = kRegularFileMode << 16;
  errno = 0;
  const int code = zipOpenNewFileInZip4_64(static_cast<zipFile>(zip_), name.c_str(), &info, nullptr,
                                           0, nullptr, 0, nullptr, Z_DEFLATED, kLevel, /*raw=*/1,
                                           -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0,
                                           kVersionMadeBy, kUtf8NameFlag, /*zip64=*/0);
  if (code != ZIP_OK) return fail(zip_error_text(code));
  return {};
}

Result<void> ZipWriter::write_entry(const DeflatedEntry& entry) {
  if (auto wrote = write_raw(entry.data); !wrote) return wrote;
  return close_entry(entry.size, entry.crc32);
}

Result<void> ZipWriter::write_raw(std::string_view data) {
  auto* zip = static_cast<zipFile>(zip_);
  errno = 0;
  while (!data.empty()) {
    const auto piece = static_cast<unsigned>(std::min<std::size_t>(data.size(), 1u << 30));
    const int code = zipWriteInFileInZip(zip, data.data(), piece);
    if (code != ZIP_OK) return fail(zip_error_text(code));
    data.remove_prefix(piece);
  }
  return {};
}

Result<void> ZipWriter::close_entry(std::uint64_t size, std::uint32_t crc32) {
  errno = 0;
  const int code = zipCloseFileInZipRaw64(static_cast<zipFile>(zip_), size, crc32);
  if (code != ZIP_OK) return fail(zip_error_text(code));
  ++entries_;
  return {};
}

Result<void> ZipWriter::finish() {
  errno = 0;
  const int code = zipClose(static_cast<zipFile>(zip_), nullptr);
  zip_ = nullptr;
  if (code != ZIP_OK) return fail(zip_error_text(code));
  if (entries_ >= 0xFFFF) return add_zip64_end_records(path_, entries_);
  return {};
}

}  // namespace orvane::vault
