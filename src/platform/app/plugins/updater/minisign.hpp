// Verifying minisign signatures: an Ed25519 signature over the file (or, for the prehashed
// algorithm, over its BLAKE2b-512 digest) and a second signature binding the trusted comment.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace orvane::updater {

inline constexpr const char* kInvalidPublicKeyLead = "invalid update public key: ";
inline constexpr const char* kInvalidSignatureLead = "invalid update signature: ";
inline constexpr const char* kWrongKeyText = "the update is signed by another key";
inline constexpr const char* kSignatureMismatchText =
    "the update's signature does not match its contents";
inline constexpr const char* kTrustedCommentMismatchText =
    "the update signature's trusted comment has been altered";

using MinisignKeyId = std::array<std::uint8_t, 8>;

struct MinisignPublicKey {
  MinisignKeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

enum class MinisignAlgorithm {
  legacy,     // "Ed": the signature covers the file's bytes
  prehashed,  // "ED": the signature covers the BLAKE2b-512 digest of the file
};

struct MinisignSignature {
  MinisignAlgorithm algorithm = MinisignAlgorithm::prehashed;
  MinisignKeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;  // the text after "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};
};

// Standard base64 with padding, nothing else allowed.
Result<std::string> decode_base64(std::string_view text);

// The key as configured: base64 of the public-key file (a comment line, then the key line),
// the file's text itself, or its key line alone.
Result<MinisignPublicKey> parse_minisign_public_key(std::string_view text);

// A signature file's text, or that text in base64 as an update manifest carries it.
Result<MinisignSignature> parse_minisign_signature(std::string_view text);

// Succeeds only when the key ids agree and both signatures verify.
Result<void> verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                             std::span<const std::uint8_t> data);

}  // namespace orvane::updater
