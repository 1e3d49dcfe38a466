/*
 * Builds the event's JSON body: the vault text, the paths array and the renames as from/to
 * objects, each kept in the order the event already holds.
 */
#include "watcher/vault_changed_event.hpp"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

namespace orvane::watcher {

boost::json::value to_json(const VaultChangedEvent& event) {
  boost::json::array paths;
  paths.reserve(event.paths.size());
  for (const auto& path : event.paths) paths.emplace_back(path);
  boost::json::array renames;
  renames.reserve(event.renames.size());
  for (const auto& rename : event.renames) {
    boost::json::object pair;
    pair["from"] = rename.from;
    pair["to"] = rename.to;
    renames.emplace_back(std::move(pair));
  }
  boost::json::object object;
  object["vault"] = event.vault;
  object["paths"] = std::move(paths);
  object["renames"] = std::move(renames);
  return object;
}

}  // namespace orvane::watcher
