// Looks through every table of the service's database as its owner, past the row policies:
// where a text appears (a secret that must not, an account that must be gone).
#pragma once

#include <string>
#include <vector>

namespace orvane::service::testing {

// "schema.table" of every table (schemas app, auth, data, service) with a row whose text
// form holds `text`, compared without case.
std::vector<std::string> tables_holding(const std::string& text);

}  // namespace orvane::service::testing
