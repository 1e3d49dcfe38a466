/*
 * Compresses one file into a single brotli stream and forms the quoted SHA-256 source text for one
 * script. Both results depend only on the input bytes and the quality, and a library failure
 * aborts the process instead of returning an error.
 */
#include "asset_table_gen/asset_compression.hpp"

#include <brotli/encode.h>
#include <openssl/evp.h>

#include <array>
#include <cstdlib>

namespace orvane::tools {

Bytes brotli_compress(std::span<const std::uint8_t> contents, int quality) {
  // BrotliEncoderMaxCompressedSize gives the encoder's worst case for this input length; the extra
  // 16 bytes are slack on top of it, and the buffer is cut back to the real size afterwards.
  Bytes out(BrotliEncoderMaxCompressedSize(contents.size()) + 16);
  std::size_t size = out.size();
  const BROTLI_BOOL ok = BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                                               contents.size(), contents.data(), &size, out.data());
  if (ok != BROTLI_TRUE) std::abort();  // invariant: the buffer has the encoder's own bound
  out.resize(size);
  return out;
}

std::string script_hash_text(std::span<const std::uint8_t> contents) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int digest_size = 0;
  if (EVP_Digest(contents.data(), contents.size(), digest.data(), &digest_size, EVP_sha256(),
                 nullptr) != 1)
    std::abort();  // invariant: SHA-256 fails only without memory
  // Base64 takes 4 characters for every 3 bytes, rounded up, plus one for the NUL that
  // EVP_EncodeBlock writes; a 32-byte SHA-256 digest becomes 44 characters.
  std::array<unsigned char, 4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1> encoded{};
  // The returned length leaves out that NUL, so the string below holds only the base64 text.
  const int length = EVP_EncodeBlock(encoded.data(), digest.data(), static_cast<int>(digest_size));
  return "'sha256-" +
         std::string(reinterpret_cast<const char*>(encoded.data()),
                     static_cast<std::size_t>(length)) +
         "'";
}

// The match is case-sensitive, so "app.JS" is not taken as a script.
bool is_script_key(std::string_view key) { return key.ends_with(".js") || key.ends_with(".mjs"); }

}  // namespace orvane::tools
