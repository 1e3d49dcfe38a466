// A user's metadata (`data` at sign-up, merged in by PUT user) is the pages' small record of
// preferences, bounded so that no account can make the service store and answer megabytes
// with every user read.
#pragma once

#include <boost/json.hpp>
#include <string>

#include "outcome.hpp"
#include "request_tx.hpp"

namespace orvane::service {

inline constexpr const char* kMetadataTooLarge = "User metadata is too large";

// Whether `metadata`, written as compact JSON, stays within `limit` bytes.
Outcome<Done> metadata_fits(const boost::json::object& metadata, size_t limit);

// Whether the user's metadata with `patch` merged in (its keys replacing theirs) stays within
// `limit`; locks the user's row, so two updates cannot both pass on the same old value.
Outcome<Done> merged_metadata_fits(RequestTx& tx, const std::string& user_id,
                                   const boost::json::object& patch, size_t limit);

}  // namespace orvane::service
