// A ZIP archive written entry by entry from data that is already deflated, so the
// compression can happen elsewhere (on several threads) and the archive stays in order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace orvane::vault {

inline constexpr const char* kZipParamErrorText = "invalid argument to the zip writer";
inline constexpr const char* kZipBadFileText = "the entry does not fit the zip format";
inline constexpr const char* kZipInternalErrorText = "internal zip writer error";

// One entry's deflated bytes (raw deflate, no zlib header) and what a reader checks them by.
struct DeflatedEntry {
  std::string data;
  std::uint32_t crc32 = 0;
  std::uint64_t size = 0;  // uncompressed
};

// Raw deflate at level 6 with the CRC-32 of the input. Keeps its compressor between calls;
// one per thread.
class EntryDeflater {
 public:
  EntryDeflater();
  ~EntryDeflater();
  EntryDeflater(const EntryDeflater&) = delete;
  EntryDeflater& operator=(const EntryDeflater&) = delete;
  DeflatedEntry deflate(std::string_view bytes);

 private:
  struct Stream;
  Stream* stream_;
  std::string scratch_;  // output room, kept between calls
};

// Raw deflate at level 6 of an input given in pieces, for files too large to hold at once.
class StreamDeflater {
 public:
  StreamDeflater();
  ~StreamDeflater();
  StreamDeflater(const StreamDeflater&) = delete;
  StreamDeflater& operator=(const StreamDeflater&) = delete;
  // Starts a new entry's stream.
  void reset();
  // Deflates the next piece (last: the input ends with it) and answers the output it gave,
  // which stays valid until the next call.
  std::string_view feed(std::string_view piece, bool last);
  std::uint32_t crc32() const { return crc_; }
  std::uint64_t size() const { return size_; }

 private:
  struct Stream;
  Stream* stream_;
  std::string out_;
  std::uint32_t crc_ = 0;
  std::uint64_t size_ = 0;
};

// Every entry: a regular file with mode 0100644, dated 1980-01-01 00:00:00, its name
// flagged as UTF-8. Archives with 65,535 entries or more, or beyond 4 GiB, get the ZIP64
// end records; a single entry stays in the plain form and must be under 4 GiB.
class ZipWriter {
 public:
  ZipWriter() = default;
  ~ZipWriter();  // an unfinished archive is closed as far as it was written
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // Creates (or truncates) the file. The failure is the system's text.
  Result<void> open(const std::string& path);
  // The failures are the writer's text; the caller adds the step's lead.
  Result<void> start_entry(const std::string& name);
  Result<void> write_entry(const DeflatedEntry& entry);
  // An entry written in pieces of deflated data, then closed with its size and CRC-32.
  Result<void> write_raw(std::string_view deflated);
  Result<void> close_entry(std::uint64_t size, std::uint32_t crc32);
  Result<void> finish();

 private:
  void* zip_ = nullptr;
  std::string path_;
  std::uint64_t entries_ = 0;
};

}  // namespace orvane::vault
