#include "config/service_settings.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <cstdio>
#include <map>

#include "platform/app/ipc/text_pattern.hpp"
#include "support/temp_dir.hpp"

namespace orvane::config {
namespace {

using Env = std::map<std::string, std::string>;

EnvironmentLookup lookup(const Env& env) {
  return [env](std::string_view name) -> std::optional<std::string> {
    auto found = env.find(std::string(name));
    return found == env.end() ? std::nullopt : std::optional<std::string>(found->second);
  };
}

const Env kFullEnv{{kServiceUrlVariable, "http://127.0.0.1:5433"},
                   {kPublishableKeyVariable, "pk-env"},
                   {kWebsiteOriginVariable, "http://127.0.0.1:5434"}};
const char* kFullFile = R"({"serviceUrl":"https://api.orvane.example","publishableKey":"pk-file",)"
                        R"("websiteOrigin":"https://orvane.example"})";

std::string missing(const char* name) { return fill_placeholder(kSettingMissingPattern, name); }
std::string not_web(const char* name) {
  return fill_placeholder(kSettingNotWebAddressPattern, name);
}

TEST(ServiceSettings, TheEnvironmentWinsOverTheFileAndIsNeverMixedWithIt) {
  auto both = service_settings_from(lookup(kFullEnv), std::string(kFullFile));
  ASSERT_TRUE(both.settings) << both.problem;
  EXPECT_EQ(both.settings->service_url, "http://127.0.0.1:5433");
  EXPECT_EQ(both.settings->publishable_key, "pk-env");
  EXPECT_EQ(both.settings->website_origin, "http://127.0.0.1:5434");

  auto file_only = service_settings_from(lookup({}), std::string(kFullFile));
  ASSERT_TRUE(file_only.settings) << file_only.problem;
  EXPECT_EQ(file_only.settings->publishable_key, "pk-file");
  EXPECT_EQ(file_only.settings->website_origin, "https://orvane.example");

  // One variable set makes the environment the source: the file does not fill the rest.
  auto half = service_settings_from(lookup({{kServiceUrlVariable, "http://127.0.0.1:1"}}),
                                    std::string(kFullFile));
  EXPECT_FALSE(half.settings);
  EXPECT_EQ(half.problem, missing(kPublishableKeyVariable));

  // Empty variables count as unset.
  auto blank = service_settings_from(lookup({{kServiceUrlVariable, " "}}), std::string(kFullFile));
  ASSERT_TRUE(blank.settings);
  EXPECT_EQ(blank.settings->publishable_key, "pk-file");

  auto nothing = service_settings_from(lookup({}), std::nullopt);
  EXPECT_FALSE(nothing.settings);
  EXPECT_EQ(nothing.problem, "");
}

TEST(ServiceSettings, OnlyPlainHttpAddressesPassAndTheProblemNamesNoValue) {
  struct Case {
    std::string url;
    std::string origin;
    std::string problem;  // empty: accepted
  };
  const Case cases[] = {
      {"http://127.0.0.1:5433", "", ""},
      {"HTTPS://api.orvane.example/base/", "https://orvane.example", ""},
      {"ftp://127.0.0.1", "", not_web(kServiceUrlVariable)},
      {"javascript:alert(1)", "", not_web(kServiceUrlVariable)},
      {"file:///etc/passwd", "", not_web(kServiceUrlVariable)},
      {"127.0.0.1:5433", "", not_web(kServiceUrlVariable)},
      {"http://", "", not_web(kServiceUrlVariable)},
      {"http://user:secret-pass@127.0.0.1", "", not_web(kServiceUrlVariable)},
      {"http://127.0.0.1/?apikey=1", "", not_web(kServiceUrlVariable)},
      {"http://127.0.0.1/#x", "", not_web(kServiceUrlVariable)},
      {"http://127.0.0.1 with space", "", not_web(kServiceUrlVariable)},
      {"http://127.0.0.1", "ws://orvane.example", not_web(kWebsiteOriginVariable)},
  };
  for (const auto& c : cases) {
    Env env{{kServiceUrlVariable, c.url}, {kPublishableKeyVariable, "pk-secret-key"}};
    if (!c.origin.empty()) env[kWebsiteOriginVariable] = c.origin;
    auto outcome = service_settings_from(lookup(env), std::nullopt);
    EXPECT_EQ(outcome.problem, c.problem) << c.url;
    EXPECT_EQ(outcome.settings.has_value(), c.problem.empty()) << c.url;
    EXPECT_EQ(outcome.problem.find("secret"), std::string::npos) << c.url;
  }
}

TEST(ServiceSettings, MissingPartsAndMalformedFilesTurnTheCloudOff) {
  struct Case {
    const char* file;
    std::string problem;
    bool settings;
  };
  const Case cases[] = {
      {R"({"serviceUrl":"http://127.0.0.1:1","publishableKey":"pk"})", "", true},
      {R"({"publishableKey":"pk"})", missing("serviceUrl"), false},
      {R"({"serviceUrl":"http://127.0.0.1:1"})", missing("publishableKey"), false},
      {R"({"serviceUrl":"http://127.0.0.1:1","publishableKey":"  "})", missing("publishableKey"),
       false},
      {R"({"websiteOrigin":"https://orvane.example"})", missing("serviceUrl"), false},
      {R"({"serviceUrl":"gopher://x","publishableKey":"pk"})", not_web("serviceUrl"), false},
      // A file that sets nothing is no settings, not a fault.
      {R"({})", "", false},
      {R"({"serviceUrl":null})", "", false},
      {R"({"serviceUrl":"http://127.0.0.1:1","publishableKey":"pk",)", kSettingsFileMalformedText,
       false},
      {R"(["http://127.0.0.1:1","pk"])", kSettingsFileMalformedText, false},
      {R"({"serviceUrl":5433,"publishableKey":"pk"})", kSettingsFileMalformedText, false},
      {"", kSettingsFileMalformedText, false},
      {"{\"serviceUrl\":\"http://127.0.0.1:1\",\"publishableKey\":\"\xff\"}",
       kSettingsFileMalformedText, false},
  };
  for (const auto& c : cases) {
    auto outcome = service_settings_from(lookup({}), std::string(c.file));
    EXPECT_EQ(outcome.problem, c.problem) << c.file;
    EXPECT_EQ(outcome.settings.has_value(), c.settings) << c.file;
  }
}

TEST(ServiceSettings, TheBootRecordCarriesTheSettingsOrNull) {
  EXPECT_TRUE(service_boot_value(std::nullopt).is_null());
  EXPECT_EQ(
      boost::json::serialize(service_boot_value(ServiceSettings{"http://a:1", "pk", "http://b:2"})),
      R"({"serviceUrl":"http://a:1","publishableKey":"pk","websiteOrigin":"http://b:2"})");
  EXPECT_EQ(boost::json::serialize(service_boot_value(ServiceSettings{"http://a:1", "pk", ""})),
            R"({"serviceUrl":"http://a:1","publishableKey":"pk"})");
}

TEST(ServiceSettings, ReadsTheConfigurationFolderAndLogsAProblemOnce) {
  testing::TempDir dir;
  // The test process's own environment must not decide this case.
  for (const char* name : {kServiceUrlVariable, kPublishableKeyVariable, kWebsiteOriginVariable})
    ::unsetenv(name);
  std::FILE* log = std::tmpfile();
  ASSERT_NE(log, nullptr);
  EXPECT_FALSE(read_service_settings(Result<std::string>(dir.path()), log));
  EXPECT_FALSE(read_service_settings(Result<std::string>(CommandError("no home")), log));
  dir.write(kServiceSettingsFileName,
            R"({"serviceUrl":"https://u:hidden@api.example","publishableKey":"pk"})");
  EXPECT_FALSE(read_service_settings(Result<std::string>(dir.path()), log));
  dir.write(kServiceSettingsFileName, kFullFile);
  auto read = read_service_settings(Result<std::string>(dir.path()), log);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->service_url, "https://api.orvane.example");

  std::rewind(log);
  std::string logged(4096, '\0');
  logged.resize(std::fread(logged.data(), 1, logged.size(), log));
  std::fclose(log);
  EXPECT_EQ(logged, std::string(kServiceSettingsUnusedLead) + not_web("serviceUrl") + "\n");
}

}  // namespace
}  // namespace orvane::config
