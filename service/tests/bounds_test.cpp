// Work one request can ask for is bounded: a table read answers at most its byte budget and
// says where to go on, and a user's metadata stays a few kilobytes.
#include <gtest/gtest.h>

#include "service_fixture.hpp"
#include "user_metadata.hpp"

namespace orvane::service::testing {
namespace {

namespace json = boost::json;

// Runs on its own service so the 64 KiB answer budget applies only here, then pages through the
// documents table by offset until an answer comes back whole.
TEST(Bounds, ATableReadStaysWithinItsBudgetAndSaysWhereToGoOn) {
  constexpr size_t kBudget = 64 * 1024;
  ServiceConfig config = suite_config();
  config.answer_bytes = kBudget;
  auto service = own_service({}, config);
  ASSERT_TRUE(service);
  Api api(service->api_listener->port());
  User user = api.new_user("budget");

  // Ten notes of 20 KiB, then one larger than the whole budget: about five budgets in all.
  std::vector<std::pair<std::string, std::string>> notes;
  // Ids n00 to n09 and then n10 sort by id in the order they are pushed, which the comparison at
  // the end relies on.
  for (int i = 0; i < 10; ++i) {
    notes.emplace_back("n0" + std::to_string(i),
                       std::string(20 * 1024, static_cast<char>('a' + i)));
  }
  // A single row past the budget must still be answered, alone, or the reads could never get past
  // it.
  notes.emplace_back("n10", std::string(100 * 1024, 'z'));
  json::array docs;
  for (const auto& [id, markdown] : notes) {
    docs.push_back(json::value({{"id", id},
                                {"title", id},
                                {"markdown", markdown},
                                {"rev", 1},
                                {"createdAt", 1765843200000},
                                {"updatedAt", 1765843200000},
                                {"deleted", false}}));
  }
  auto pushed = api.rpc(user, "push_documents", {{"docs", docs}});
  ASSERT_EQ(pushed.status, 200) << pushed.body.substr(0, 300);

  json::array read;
  int64_t offset = 0;
  int answers = 0;
  while (true) {
    auto reply = api.table(
        user, "documents", "select",
        {{"columns", {"id", "markdown"}}, {"order", {{{"column", "id"}}}}, {"offset", offset}});
    ASSERT_TRUE(reply.status == 200 || reply.status == 206) << reply.body.substr(0, 300);
    // Caps the loop at 19 answers, so a server that never finishes fails the test instead of
    // hanging it.
    ASSERT_LT(++answers, 20) << "the reads never end";
    auto answer = reply.json();
    ASSERT_TRUE(answer.is_array()) << reply.body.substr(0, 300);
    const auto& rows = answer.as_array();
    // An empty partial answer would leave the offset where it was, and the loop would ask the same
    // thing again and again.
    ASSERT_FALSE(rows.empty());
    // Only answers of several rows are held to the budget, because the 100 KiB n10 is over it and
    // so must come alone.
    if (rows.size() > 1) {
      EXPECT_LE(reply.body.size(), kBudget) << "answer " << answers;
    }
    for (const auto& row : rows) read.push_back(row);
    if (reply.status == 200) {
      EXPECT_EQ(reply.header("content-range"), "") << "a whole answer";
      break;
    }
    EXPECT_EQ(reply.header("content-range"),
              std::to_string(offset) + "-" + std::to_string(offset + rows.size() - 1) + "/*");
    offset += static_cast<int64_t>(rows.size());
  }
  // Three 20 KiB notes (61,440 bytes) fit in 64 KiB with their JSON but four do not, so the ten
  // need at least four answers, and n10 needs one more.
  EXPECT_GE(answers, 5);
  ASSERT_EQ(read.size(), notes.size()) << "every note once";
  for (size_t i = 0; i < notes.size(); ++i) {
    EXPECT_EQ(read[i].at("id").as_string(), notes[i].first);
    EXPECT_EQ(read[i].at("markdown").as_string(), notes[i].second) << notes[i].first;
  }
}

TEST(Bounds, UserMetadataStaysAFewKilobytes) {
  Api api;
  // Both places signup takes user metadata are held to the same bound.
  for (const char* form : {"data", "options"}) {
    std::string email = unique_email("meta-big");
    json::object data = {{"blob", std::string(5000, 'x')}};
    json::object body = {{"email", email}, {"password", "secret-123456"}};
    if (std::string(form) == "data") {
      body["data"] = data;
    } else {
      body["options"] = json::object({{"data", data}});
    }
    auto refused = api.send("POST", "/auth/v1/signup", body);
    EXPECT_EQ(refused.status, 400) << form << ": " << refused.body;
    EXPECT_EQ(refused.json().at("code").as_string(), "validation_failed") << form;
    EXPECT_EQ(refused.json().at("message").as_string(), kMetadataTooLarge) << form;
    // No link for the address means no account was made and no mail went out.
    EXPECT_EQ(api.last_link(email), "") << form << ": no account, no mail";
  }

  User user = api.new_user("meta");
  auto put = [&](const std::string& key, char fill, size_t size) {
    return api.send("PUT", "/auth/v1/user", {{"data", {{key, std::string(size, fill)}}}},
                    user.access_token);
  };
  // The bound applies to the metadata after merging. 2500 alone passes and a second 2500 under
  // another key does not, yet replacing a with 3000 passes, so the bound lies between 3000 and
  // 5000 bytes of content.
  EXPECT_EQ(put("a", 'a', 2500).status, 200);
  auto merged_too_large = put("b", 'b', 2500);  // each small, together over the bound
  EXPECT_EQ(merged_too_large.status, 400) << merged_too_large.body;
  EXPECT_EQ(merged_too_large.json().at("message").as_string(), kMetadataTooLarge);
  EXPECT_EQ(put("a", 'c', 3000).status, 200) << "a key replaced in place still fits";
  auto stored = api.send("GET", "/auth/v1/user", nullptr, user.access_token).json();
  const auto& metadata = stored.at("user_metadata").as_object();
  EXPECT_EQ(metadata.at("a").as_string(), std::string(3000, 'c'));
  EXPECT_FALSE(metadata.contains("b"));
}

}  // namespace
}  // namespace orvane::service::testing
