/*
 * Reads minisign public keys and signature files and checks a signature with OpenSSL's Ed25519 and
 * BLAKE2b-512. Parsing reduces each text to raw fields: the two-byte algorithm tag, the eight-byte
 * key id, the key or signature, and for signatures the trusted comment with its global signature.
 * verify_minisign then requires matching key ids and a valid signature over the data, or over its
 * BLAKE2b-512 digest for the prehashed tag. It also requires a valid global signature over the
 * signature followed by the trusted comment.
 */
#include "platform/app/plugins/updater/minisign.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace orvane::updater {

namespace {

constexpr std::string_view kUntrustedCommentPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedCommentPrefix = "trusted comment: ";

// Splits on "\n" and drops one trailing "\r", so CRLF files read the same; a final newline adds no
// empty line, but blank lines inside are kept.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

bool verify_ed25519(const std::array<std::uint8_t, 32>& public_key,
                    std::span<const std::uint8_t> signature,
                    std::span<const std::uint8_t> message) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, public_key.data(), public_key.size()),
      &EVP_PKEY_free);
  if (!key) return false;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                  &EVP_MD_CTX_free);
  if (!context) return false;
  // Ed25519 takes no separate digest, so the digest is null and verification is done in one step.
  if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  return EVP_DigestVerify(context.get(), signature.data(), signature.size(), message.data(),
                          message.size()) == 1;
}

std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::array<std::uint8_t, 64> blake2b512(std::span<const std::uint8_t> data) {
  std::array<std::uint8_t, 64> digest{};
  unsigned int size = 0;
  if (EVP_Digest(data.data(), data.size(), digest.data(), &size, EVP_blake2b512(), nullptr) != 1 ||
      size != digest.size())
    std::abort();  // invariant: a digest fails only without memory
  return digest;
}

}  // namespace

// Strict base64: the length must be a multiple of 4, there must be no white space, and '=' may
// appear only as one or two final characters.
Result<std::string> decode_base64(std::string_view text) {
  if (text.empty()) return std::string();
  if (text.size() % 4 != 0) return fail("not base64");
  std::string out(text.size() / 4 * 3, '\0');
  const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                     reinterpret_cast<const unsigned char*>(text.data()),
                                     static_cast<int>(text.size()));
  // EVP_DecodeBlock skips surrounding white space; a strict reader refuses it.
  const bool has_space = std::any_of(text.begin(), text.end(), [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
  });
  if (length < 0 || has_space) return fail("not base64");
  std::size_t padding = 0;
  if (text.ends_with("==")) {
    padding = 2;
  } else if (text.ends_with('=')) {
    padding = 1;
  }
  if (text.substr(0, text.size() - padding).find('=') != std::string_view::npos)
    return fail("not base64");
  // EVP_DecodeBlock counts padded positions as output bytes: 8 characters ending in "==" decode to
  // length 6, less 2 padding, giving 4 bytes.
  out.resize(static_cast<std::size_t>(length) - padding);
  return out;
}

Result<MinisignPublicKey> parse_minisign_public_key(std::string_view text) {
  std::string file(text);
  if (!text.starts_with(kUntrustedCommentPrefix)) {
    // The configured form is the file in base64; a bare key line is not a whole file.
    auto decoded = decode_base64(text);
    // Otherwise the text itself is taken as a bare key line.
    if (decoded && decoded->starts_with(kUntrustedCommentPrefix)) file = std::move(*decoded);
  }
  std::string_view key_line = file;
  if (file.starts_with(kUntrustedCommentPrefix)) {
    const auto lines = lines_of(file);
    if (lines.size() < 2) return fail_with(kInvalidPublicKeyLead, "no key line");
    // In a file, the key is on the second line, after the untrusted comment.
    key_line = lines[1];
  }
  auto raw = decode_base64(key_line);
  if (!raw) return fail_with(kInvalidPublicKeyLead, raw.message());
  // 42 bytes: a 2-byte algorithm tag, an 8-byte key id and a 32-byte Ed25519 key.
  if (raw->size() != 42) return fail_with(kInvalidPublicKeyLead, "wrong length");
  if (raw->compare(0, 2, "Ed") != 0) return fail_with(kInvalidPublicKeyLead, "not an Ed25519 key");
  MinisignPublicKey key;
  std::copy_n(raw->begin() + 2, 8, key.key_id.begin());
  std::copy_n(raw->begin() + 10, 32, key.key.begin());
  return key;
}

Result<MinisignSignature> parse_minisign_signature(std::string_view text) {
  std::string file(text);
  if (!text.starts_with(kUntrustedCommentPrefix)) {
    // A signature must be either the file text or the whole file in base64; a bare line is not
    // accepted.
    auto decoded = decode_base64(text);
    if (!decoded) return fail_with(kInvalidSignatureLead, decoded.message());
    file = std::move(*decoded);
  }
  const auto lines = lines_of(file);
  // The lines are the untrusted comment, signature, trusted comment and global signature; any
  // lines after the fourth are ignored.
  if (lines.size() < 4 || !lines[0].starts_with(kUntrustedCommentPrefix) ||
      !lines[2].starts_with(kTrustedCommentPrefix))
    return fail_with(kInvalidSignatureLead, "not a minisign signature file");

  auto raw = decode_base64(lines[1]);
  if (!raw) return fail_with(kInvalidSignatureLead, raw.message());
  // 74 bytes: a 2-byte tag, an 8-byte key id and a 64-byte signature.
  if (raw->size() != 74) return fail_with(kInvalidSignatureLead, "wrong length");
  MinisignSignature signature;
  // "ED" signs the BLAKE2b-512 digest of the data, and "Ed" signs the data itself.
  if (raw->compare(0, 2, "ED") == 0) {
    signature.algorithm = MinisignAlgorithm::prehashed;
  } else if (raw->compare(0, 2, "Ed") == 0) {
    signature.algorithm = MinisignAlgorithm::legacy;
  } else {
    return fail_with(kInvalidSignatureLead, "unknown signature algorithm");
  }
  std::copy_n(raw->begin() + 2, 8, signature.key_id.begin());
  std::copy_n(raw->begin() + 10, 64, signature.signature.begin());

  signature.trusted_comment = std::string(lines[2].substr(kTrustedCommentPrefix.size()));
  auto global = decode_base64(lines[3]);
  if (!global) return fail_with(kInvalidSignatureLead, global.message());
  if (global->size() != 64) return fail_with(kInvalidSignatureLead, "wrong length");
  std::copy_n(global->begin(), 64, signature.global_signature.begin());
  return signature;
}

Result<void> verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                             std::span<const std::uint8_t> data) {
  // A key id mismatch is reported separately from a bad signature, before any cryptography runs.
  if (signature.key_id != key.key_id) return fail(kWrongKeyText);
  bool content_ok = false;
  if (signature.algorithm == MinisignAlgorithm::prehashed) {
    const auto digest = blake2b512(data);
    content_ok = verify_ed25519(key.key, signature.signature, digest);
  } else {
    content_ok = verify_ed25519(key.key, signature.signature, data);
  }
  if (!content_ok) return fail(kSignatureMismatchText);

  // The trusted comment is signed together with the content signature.
  std::vector<std::uint8_t> bound(signature.signature.begin(), signature.signature.end());
  // The comment's bytes follow the 64 signature bytes with no separator.
  const auto comment = as_bytes(signature.trusted_comment);
  bound.insert(bound.end(), comment.begin(), comment.end());
  if (!verify_ed25519(key.key, signature.global_signature, bound))
    return fail(kTrustedCommentMismatchText);
  return {};
}

}  // namespace orvane::updater
