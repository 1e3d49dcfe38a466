// The event that tells every window what changed in a watched vault.
#pragma once

#include <boost/json/value.hpp>
#include <string>
#include <vector>

#include "watcher/rename_pairing.hpp"

namespace orvane::watcher {

inline constexpr const char* kVaultChangedEventName = "vault:changed";

struct VaultChangedEvent {
  std::string vault;                // exactly as the start of the watch received it
  std::vector<std::string> paths;   // sorted by byte value, no duplicates
  std::vector<RenamePair> renames;  // sorted by from
  bool operator==(const VaultChangedEvent&) const = default;
};

// {"vault":...,"paths":[...],"renames":[{"from":...,"to":...}]}
boost::json::value to_json(const VaultChangedEvent& event);

}  // namespace orvane::watcher
