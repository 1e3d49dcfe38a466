// First-visit attribution: kept once per account, each value under its rule.
#include <gtest/gtest.h>

#include "pg.hpp"
#include "service_fixture.hpp"

namespace orvane::service::testing {
namespace {

namespace json = boost::json;

json::object touch(json::value source, json::value medium, json::value campaign, json::value host) {
  return {{"p_source", source},
          {"p_medium", medium},
          {"p_campaign", campaign},
          {"p_referrer_host", host}};
}

std::string stored_touch(const User& user) {
  auto db = PgConnection::open(suite().conninfo);
  EXPECT_TRUE(db.ok());
  auto row = (*db)->exec(
      "SELECT concat_ws('|', coalesce(source, '-'), coalesce(medium, '-'),"
      " coalesce(campaign, '-'), coalesce(referrer_host, '-'))"
      " FROM data.first_touches WHERE user_id = $1::uuid",
      {user.id});
  EXPECT_TRUE(row.ok());
  return row && row->rows() == 1 ? row->text(0, 0) : "<none>";
}

TEST(FirstTouch, TheFirstRecordStaysAndIsNotInTheTableInterface) {
  Api api;
  User user = api.new_user("touch");
  auto first = api.rpc(user, "account_first_touch_record",
                       touch("newsletter", "email", "spring_2026-a", "news.example.org"));
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(first.json(), json::value(true));
  auto again = api.rpc(user, "account_first_touch_record", touch("ads", nullptr, nullptr, nullptr));
  ASSERT_EQ(again.status, 200) << again.body;
  EXPECT_EQ(again.json(), json::value(true));
  EXPECT_EQ(stored_touch(user), "newsletter|email|spring_2026-a|news.example.org");

  User nulls = api.new_user("touch-nulls");
  ASSERT_EQ(api.rpc(nulls, "account_first_touch_record", touch(nullptr, nullptr, nullptr, nullptr))
                .status,
            200);
  EXPECT_EQ(stored_touch(nulls), "-|-|-|-");

  EXPECT_EQ(api.table(user, "first_touches", "select", json::object()).status, 404);
  EXPECT_EQ(
      api.send("POST", "/rpc/v1/account_first_touch_record", touch("a", nullptr, nullptr, nullptr))
          .status,
      401);
}

TEST(FirstTouch, ValuesOutsideTheirRulesAreRefusedAndNothingIsStored) {
  Api api;
  User user = api.new_user("touch-bad");
  std::string longest(64, 'a');
  std::string too_long(65, 'a');
  std::string long_host = std::string(250, 'a') + ".io";  // 253
  std::string longer_host = std::string(251, 'a') + ".io";
  struct Case {
    const char* what;
    json::object args;
    bool accepted;
  };
  const Case cases[] = {
      {"64 characters", touch(json::value(longest), nullptr, nullptr, nullptr), true},
      {"65 characters", touch(json::value(too_long), nullptr, nullptr, nullptr), false},
      {"starts with a dot", touch(nullptr, ".email", nullptr, nullptr), false},
      {"a space", touch(nullptr, nullptr, "spring sale", nullptr), false},
      {"a line break", touch("a\nb", nullptr, nullptr, nullptr), false},
      {"a 253-character host", touch(nullptr, nullptr, nullptr, json::value(long_host)), true},
      {"a 254-character host", touch(nullptr, nullptr, nullptr, json::value(longer_host)), false},
      {"an upper-case host", touch(nullptr, nullptr, nullptr, "News.Example.org"), false},
      {"a host ending in digits", touch(nullptr, nullptr, nullptr, "10.0.0.1"), false},
      {"a host with a port", touch(nullptr, nullptr, nullptr, "example.org:8080"), false},
      {"a one-letter last label", touch(nullptr, nullptr, nullptr, "example.o"), false},
  };
  for (const auto& c : cases) {
    // A fresh account each time, so that an accepted case does not hide the next.
    User fresh = c.accepted ? api.new_user("touch-case") : user;
    auto reply = api.rpc(fresh, "account_first_touch_record", c.args);
    if (c.accepted) {
      EXPECT_EQ(reply.status, 200) << c.what << ": " << reply.body;
    } else {
      EXPECT_EQ(reply.status, 400) << c.what << ": " << reply.body;
      EXPECT_EQ(text_of(reply, "code"), "22023") << c.what;
    }
  }
  EXPECT_EQ(stored_touch(user), "<none>");
}

}  // namespace
}  // namespace orvane::service::testing
