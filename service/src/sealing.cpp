/*
 * Seals and opens secrets with AES-256-GCM through OpenSSL, and reads the 32-byte seal key from a
 * hex file. A sealed value is laid out as a version byte, nonce, ciphertext and tag. bound_to is
 * fed as additional authenticated data, so it is never stored but must be given again to open the
 * value. seal_secret aborts the process on any failure, while read_seal_key and open_sealed report
 * failure as a returned value.
 */
#include "sealing.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace orvane::service {

namespace {

// open_sealed refuses any other first byte.
constexpr unsigned char kVersion = 1;
// A sealed value is 1 + 12 + secret size + 16 bytes, so a 10-byte secret seals to 39 bytes.
constexpr size_t kNonceBytes = 12;
constexpr size_t kTagBytes = 16;
constexpr const char* kKeyFileUnreadable = "The seal key file cannot be read";
constexpr const char* kKeyFileMalformed = "The seal key file must hold 64 hexadecimal digits";

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const unsigned char* bytes(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

// The value of one hex digit in either case, or -1 for any other character.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Outcome<std::string> read_seal_key(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return api_error(400, "invalid_setting", kKeyFileUnreadable, path);
  std::ostringstream read;
  read << in.rdbuf();
  std::string text = read.str();
  // White space around the digits, such as a trailing newline, is trimmed before they are counted.
  size_t start = 0, end = text.size();
  while (start < end && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
  while (end > start && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  std::string key;
  // Exactly 64 digits are needed. A non-hex pair stops decoding early and leaves key short, which
  // the size check below catches. "a0" gives 10 * 16 + 0 = 160.
  if (end - start == 2 * kSealKeyBytes) {
    for (size_t i = start; i < end; i += 2) {
      int high = hex_value(text[i]), low = hex_value(text[i + 1]);
      if (high < 0 || low < 0) break;
      key.push_back(static_cast<char>(high * 16 + low));
    }
  }
  // The file text is wiped whether or not it was valid, and a partly decoded key is wiped on
  // refusal.
  OPENSSL_cleanse(text.data(), text.size());
  if (key.size() != kSealKeyBytes) {
    OPENSSL_cleanse(key.data(), key.size());
    return api_error(400, "invalid_setting", kKeyFileMalformed, path);
  }
  return key;
}

std::string seal_secret(std::string_view key, std::string_view secret, std::string_view bound_to) {
  if (key.size() != kSealKeyBytes) std::abort();  // the server refuses to start with another
  // Sized up front, since GCM adds no padding: the ciphertext is as long as the secret.
  std::string out(1 + kNonceBytes + secret.size() + kTagBytes, '\0');
  auto* data = reinterpret_cast<unsigned char*>(out.data());
  data[0] = kVersion;
  unsigned char* nonce = data + 1;
  unsigned char* cipher = nonce + kNonceBytes;
  // A fresh random nonce on each call, so sealing the same secret twice gives different values.
  if (RAND_bytes(nonce, kNonceBytes) != 1) std::abort();  // no nonce: nothing can be sealed
  CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  int written = 0, last = 0;
  // The chain stops at the first failing step. The update with a null output feeds bound_to as
  // authenticated data; the ciphertext goes right after the nonce, Final adds no bytes for GCM,
  // and the tag lands at cipher + secret.size().
  bool sealed =
      ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bytes(key), nonce) == 1 &&
      EVP_EncryptUpdate(ctx.get(), nullptr, &written, bytes(bound_to),
                        static_cast<int>(bound_to.size())) == 1 &&
      EVP_EncryptUpdate(ctx.get(), cipher, &written, bytes(secret),
                        static_cast<int>(secret.size())) == 1 &&
      EVP_EncryptFinal_ex(ctx.get(), cipher + written, &last) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, cipher + secret.size()) == 1;
  if (!sealed) std::abort();  // AES-GCM is always there in OpenSSL; its failure is a broken build
  return out;
}

std::optional<std::string> open_sealed(std::string_view key, std::string_view sealed,
                                       std::string_view bound_to) {
  // A wrong key size, a value too short to hold version, nonce and tag, or another version byte
  // gives nothing before any decryption starts.
  if (key.size() != kSealKeyBytes || sealed.size() < 1 + kNonceBytes + kTagBytes ||
      static_cast<unsigned char>(sealed[0]) != kVersion) {
    return std::nullopt;
  }
  const unsigned char* nonce = bytes(sealed) + 1;
  const unsigned char* cipher = nonce + kNonceBytes;
  size_t length = sealed.size() - 1 - kNonceBytes - kTagBytes;
  std::string secret(length, '\0');
  auto* plain = reinterpret_cast<unsigned char*>(secret.data());
  // The last 16 bytes are the tag, copied into their own buffer for SET_TAG.
  std::string tag(sealed.substr(sealed.size() - kTagBytes));
  CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  int written = 0, last = 0;
  // The tag is set before Final, which checks it; a changed byte, another key or a different
  // bound_to makes Final fail.
  bool opened =
      ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bytes(key), nonce) == 1 &&
      EVP_DecryptUpdate(ctx.get(), nullptr, &written, bytes(bound_to),
                        static_cast<int>(bound_to.size())) == 1 &&
      EVP_DecryptUpdate(ctx.get(), plain, &written, cipher, static_cast<int>(length)) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) == 1 &&
      EVP_DecryptFinal_ex(ctx.get(), plain + written, &last) == 1;
  if (!opened) {
    // Plaintext already written is wiped when the tag check fails.
    OPENSSL_cleanse(secret.data(), secret.size());
    return std::nullopt;
  }
  return secret;
}

}  // namespace orvane::service
