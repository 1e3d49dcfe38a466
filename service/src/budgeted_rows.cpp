#include "budgeted_rows.hpp"

#include <algorithm>

namespace orvane::service {

namespace {
constexpr const char* kCursor = "answer_rows";
}

Outcome<BudgetedRows> read_within_budget(PgConnection& db, const Statement& statement,
                                         size_t budget) {
  auto declared =
      db.exec(std::string("DECLARE ") + kCursor + " NO SCROLL CURSOR FOR " + statement.sql,
              statement.params);
  if (!declared) return declared.error();
  BudgetedRows answer;
  answer.text = "[";
  // Fetch as many rows as the rest of the budget holds at the largest size seen so far, so
  // that the rows read past a cut (and dropped) stay few.
  size_t batch = 1;
  size_t largest = 1;
  bool more = true;
  while (more && !answer.cut) {
    size_t got = 0;
    auto fetched = db.each_row(
        "FETCH " + std::to_string(batch) + " FROM " + kCursor, {}, [&](std::string_view row) {
          ++got;
          if (answer.rows > 0 && answer.text.size() + row.size() + 2 > budget) {
            answer.cut = true;
            return false;
          }
          if (answer.rows > 0) answer.text += ',';
          answer.text += row;
          ++answer.rows;
          largest = std::max(largest, row.size());
          return true;
        });
    if (!fetched) return fetched.error();
    more = got == batch;
    size_t left = budget > answer.text.size() ? budget - answer.text.size() : 0;
    batch = std::clamp<size_t>(left / largest, 1, kMaxRowsPerRead);
  }
  answer.text += ']';
  return answer;
}

HttpResponse budgeted_response(const BudgetedRows& answer, int64_t offset) {
  HttpResponse response;
  response.body = answer.text;
  if (answer.cut) {
    response.status = 206;
    response.headers.emplace_back(
        "Content-Range", std::to_string(offset) + "-" +
                             std::to_string(offset + static_cast<int64_t>(answer.rows) - 1) + "/*");
  }
  return response;
}

}  // namespace orvane::service
