/*
 * Opens its own connection with the suite's conninfo and lists the ordinary tables (relkind 'r')
 * of the four schemas in name order. It then counts in each table the rows whose text form holds
 * the given text, with both sides lowered. A failed connection or query marks the test failed and
 * returns what was found so far.
 */
#include "db_scan.hpp"

#include <gtest/gtest.h>

#include "pg.hpp"
#include "service_fixture.hpp"

namespace orvane::service::testing {

std::vector<std::string> tables_holding(const std::string& text) {
  std::vector<std::string> found;
  auto db = PgConnection::open(suite().conninfo);
  EXPECT_TRUE(db.ok());
  if (!db) return found;
  auto tables = (*db)->exec(
      "SELECT format('%I.%I', n.nspname, c.relname) FROM pg_class c"
      " JOIN pg_namespace n ON n.oid = c.relnamespace"
      " WHERE c.relkind = 'r' AND n.nspname IN ('app', 'auth', 'data', 'service') ORDER BY 1");
  EXPECT_TRUE(tables.ok());
  if (!tables) return found;
  for (int t = 0; t < tables->rows(); ++t) {
    std::string table = tables->text(t, 0);
    // Table names come from the catalogue, already quoted by format('%I').
    auto hits = (*db)->exec(
        "SELECT count(*) FROM " + table + " x WHERE strpos(lower(x::text), lower($1)) > 0", {text});
    EXPECT_TRUE(hits.ok()) << table;
    if (hits && hits->text(0, 0) != "0") found.push_back(table);
  }
  return found;
}

}  // namespace orvane::service::testing
