/*
 * Checks user metadata against a byte limit on its compact JSON form, either alone or merged with
 * a patch under a row lock.
 */
#include "user_metadata.hpp"

namespace orvane::service {

namespace json = boost::json;

Outcome<Done> metadata_fits(const json::object& metadata, size_t limit) {
  size_t size = json::serialize(metadata).size();
  if (size <= limit) return Done{};
  return api_error(400, "validation_failed", kMetadataTooLarge,
                   std::to_string(size) + " bytes of JSON; at most " + std::to_string(limit));
}

Outcome<Done> merged_metadata_fits(RequestTx& tx, const std::string& user_id,
                                   const json::object& patch, size_t limit) {
  auto stored = tx.db().exec(
      "SELECT user_metadata::text FROM auth.users WHERE id = $1::uuid FOR UPDATE", {user_id});
  if (!stored) return stored.error();
  json::object merged;
  // A missing user, or stored text that does not parse as an object, counts as empty metadata, so
  // only the patch is measured.
  if (stored->rows() == 1) {
    boost::system::error_code ec;
    json::value value = json::parse(stored->at(0, 0), ec);
    if (!ec && value.is_object()) merged = std::move(value.as_object());
  }
  // The merge is shallow: a patch key replaces the whole top-level value under that key.
  for (const auto& field : patch) merged[field.key()] = field.value();
  return metadata_fits(merged, limit);
}

}  // namespace orvane::service
