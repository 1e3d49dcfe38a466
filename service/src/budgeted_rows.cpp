#include "budgeted_rows.hpp"

namespace orvane::service {

Statement within_budget(const Statement& statement, size_t budget) {
  // Row n (from 1) fits when "[" + n rows + n - 1 commas + "]" stays within the budget: the
  // running length + n + 1. The window keeps the rows in the order the select gives them.
  Statement wrapped = statement;
  wrapped.params.push_back(std::to_string(budget));
  wrapped.sql =
      "SELECT b.row_json, b.more FROM (SELECT s.row_json, row_number() OVER w AS n,"
      " sum(octet_length(s.row_json)) OVER w AS length,"
      " lead(true) OVER w IS NOT NULL AS more"
      " FROM (" +
      statement.sql +
      ") s(row_json) WINDOW w AS (ROWS UNBOUNDED PRECEDING)) b"
      " WHERE b.n = 1 OR b.length + b.n + 1 <= $" +
      std::to_string(wrapped.params.size()) + "::bigint";
  return wrapped;
}

BudgetedRows budgeted_rows(const PgRows& rows) {
  BudgetedRows answer;
  answer.text = "[";
  for (int row = 0; row < rows.rows(); ++row) {
    if (row) answer.text += ',';
    answer.text += rows.at(row, 0);
  }
  answer.text += ']';
  answer.rows = static_cast<size_t>(rows.rows());
  answer.cut = answer.rows > 0 && rows.at(rows.rows() - 1, 1) == "t";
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
