// The updater against a local HTTPS server with a throwaway certificate and throwaway minisign
// keys: what it installs, and everything it refuses with nothing installed.
#include "platform/app/plugins/updater/updater.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <boost/json.hpp>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/app/plugins/builtin_plugins.hpp"
#include "platform/app/plugins/updater/https_client.hpp"
#include "platform/app/plugins/updater/minisign.hpp"
#include "support/plugin_harness.hpp"
#include "support/temp_dir.hpp"

// Passed to posix_spawnp so the server gets this process's environment.
extern char** environ;

namespace orvane::updater {
namespace {

// Wraps text in single quotes for sh and turns each embedded quote into '\'' (close, escaped
// quote, reopen), so every path reaches the command as one word.
std::string quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs a shell command with its output discarded and aborts the whole test binary on a nonzero
// status, since no later step works without the keys, certificate or signatures.
void run_or_die(const std::string& command) {
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    std::abort();
  }
}

// EVP_EncodeBlock writes 4 characters per 3 bytes plus a NUL and returns the length without it: 5
// bytes need 4*((5+2)/3)+1 = 9 characters, and the result is cut to 8.
std::string base64(const std::string& bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                     reinterpret_cast<const unsigned char*>(bytes.data()),
                                     static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(length));
  return out;
}

const std::string kOldExecutable = "#!/bin/sh\necho old\n";
// About 100 KB, differing in size and content from the old executable.
const std::string kNewExecutable = "#!/bin/sh\necho new\n" + std::string(100000, '#') + "\n";

// One server, certificate and pair of keys for the whole suite: making them is the slow part.
class UpdaterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<testing::TempDir>();
    const std::string d = dir_->path();
    run_or_die(
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
        " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " +
        quote(d + "/key.pem") + " -out " + quote(d + "/cert.pem"));
    for (const char* name : {"ours", "theirs"})
      run_or_die("minisign -G -W -f -p " + quote(d + "/" + name + ".pub") + " -s " +
                 quote(d + "/" + name + ".sec"));
    dir_->write("site/app-0.8.0", kNewExecutable);
    start_server();
  }

  // Stops the server and waits for it before the shared folder is removed.
  static void TearDownTestSuite() {
    if (server_pid_ > 0) {
      ::kill(server_pid_, SIGTERM);
      ::waitpid(server_pid_, nullptr, 0);
    }
    dir_.reset();
  }

  // Starts the Python HTTPS file server with its stdout on a pipe and takes its first line as the
  // port. Closing the write end here first lets the read see end of file if the server exits
  // without printing, which leaves line empty and fails the assertion.
  static void start_server() {
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string script =
        std::string(ORVANE_SOURCE_DIR) + "/tests/fixtures/https_file_server.py";
    const std::string site = dir_->at("site");
    const std::string cert = dir_->at("cert.pem");
    const std::string key = dir_->at("key.pem");
    std::vector<char*> argv = {const_cast<char*>("python3"),    const_cast<char*>(script.c_str()),
                               const_cast<char*>(site.c_str()), const_cast<char*>(cert.c_str()),
                               const_cast<char*>(key.c_str()),  nullptr};
    ASSERT_EQ(posix_spawnp(&server_pid_, "python3", &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // Read one byte at a time, so nothing past the first newline is taken from the pipe.
    std::string line;
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    ASSERT_FALSE(line.empty()) << "the HTTPS server did not start";
    port_ = line;
  }

  // Builds an address on the test server; port_ holds a value only once start_server has read it.
  static std::string https(const std::string& path) { return "https://127.0.0.1:" + port_ + path; }

  // Signs the file under site/ with a key and answers the signature file's text.
  static std::string sign(const std::string& site_file, const std::string& key,
                          const std::string& options = "") {
    // The counter gives each signature its own file sig-N, so none overwrites another. The trusted
    // comment is always file:orvane, which the altered-comment case edits.
    const std::string signature = dir_->at("sig-" + std::to_string(++signatures_));
    // options is spliced in unquoted, as for -l.
    run_or_die("minisign -S " + options + " -s " + quote(dir_->at(key + ".sec")) + " -m " +
               quote(dir_->at("site/" + site_file)) + " -x " + quote(signature) +
               " -t 'file:orvane'");
    return dir_->read("sig-" + std::to_string(signatures_));
  }

  static std::string manifest(const std::string& version, const std::string& url,
                              const std::string& signature_file_text,
                              const std::string& platform = default_update_target()) {
    // The manifest has a version, notes, pub_date and one platforms entry keyed by platform (the
    // running target unless given), holding the download url and the base64 of the whole signature
    // file text.
    return R"({"version":")" + version + R"(","notes":"Fixes","pub_date":"2026-01-02T03:04:05Z",)" +
           R"("platforms":{")" + platform + R"(":{"url":")" + url + R"(","signature":")" +
           base64(signature_file_text) + R"("}}})";
  }

  // Serves the manifest under a fresh name, so each case has its own.
  std::string serve_manifest(const std::string& json) {
    const std::string name = "latest-" + std::to_string(++manifests_) + ".json";
    dir_->write("site/" + name, json);
    return https("/" + name);
  }

  // Each test gets a new install folder holding only the old executable with mode 0750, the state
  // expect_nothing_installed compares against.
  void SetUp() override {
    install_dir_ = std::make_unique<testing::TempDir>();
    executable_ = install_dir_->write("orvane", kOldExecutable);
    ASSERT_EQ(::chmod(executable_.c_str(), 0750), 0);
  }

  // Trusts only our public key and the test certificate, installs over this test's executable, and
  // reports 0.7.0 as current, so 0.8.0 counts as newer.
  UpdaterOptions options(const std::string& endpoint) const {
    UpdaterOptions s;
    s.endpoints = {endpoint};
    s.pubkey = base64(dir_->read("ours.pub"));
    s.current_version = "0.7.0";
    s.executable_path = executable_;
    s.ca_file = dir_->at("cert.pem");
    return s;
  }

  // The whole road a page takes: check, then download and install.
  Result<void> update(const UpdaterOptions& s) const {
    // A failed check passes its error on, and a check that finds nothing newer (an empty optional)
    // becomes a failure, so each caller gets one Result.
    auto info = check_for_update(s);
    if (!info) return info.error();
    if (!*info) return fail("no update offered");
    return download_and_install(s, **info);
  }

  // The old content, the 0750 bits and a single folder entry together show that neither a partial
  // write nor a replacement took place.
  void expect_nothing_installed() const {
    EXPECT_EQ(testing::read_file(executable_), kOldExecutable);
    struct stat info {};
    ASSERT_EQ(::stat(executable_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0750u);
    // No temporary file is left beside it either.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(install_dir_->path()))
      ++entries;
    EXPECT_EQ(entries, 1u);
  }

  // Suite-wide state made once in SetUpTestSuite; the counters keep signature and manifest names
  // unique across all tests.
  static inline std::unique_ptr<testing::TempDir> dir_;
  static inline pid_t server_pid_ = -1;
  static inline std::string port_;
  static inline int signatures_ = 0;
  static inline int manifests_ = 0;
  // Recreated for every test by SetUp.
  std::unique_ptr<testing::TempDir> install_dir_;
  std::string executable_;
};

TEST_F(UpdaterTest, AGoodUpdateIsCheckedDownloadedWithProgressAndInstalled) {
  const std::string endpoint =
      serve_manifest(manifest("0.8.0", https("/app-0.8.0"), sign("app-0.8.0", "ours")));
  const auto s = options(endpoint);
  // The check only reports the offer; update_metadata_json gives the fields a page sees, and
  // rawJson keeps the whole manifest.
  auto info = check_for_update(s);
  ASSERT_TRUE(info) << info.message();
  ASSERT_TRUE(*info);
  const auto metadata = update_metadata_json(**info);
  EXPECT_EQ(metadata.at("currentVersion"), "0.7.0");
  EXPECT_EQ(metadata.at("version"), "0.8.0");
  EXPECT_EQ(metadata.at("date"), "2026-01-02T03:04:05Z");
  EXPECT_EQ(metadata.at("body"), "Fixes");
  EXPECT_TRUE(metadata.at("rawJson").as_object().contains("platforms"));

  std::vector<std::string> events;
  std::uint64_t received = 0;
  // The callback sums chunk_length over all events, which must total the file size; Started
  // carries the content length and Finished comes last.
  auto verified = download_update(s, **info, [&](const DownloadEvent& event) {
    events.push_back(boost::json::serialize(download_event_json(event)));
    received += event.chunk_length;
  });
  ASSERT_TRUE(verified) << verified.message();
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(), R"({"event":"Started","data":{"contentLength":)" +
                                std::to_string(kNewExecutable.size()) + "}}");
  EXPECT_EQ(events.back(), R"({"event":"Finished"})");
  EXPECT_NE(events[1].find(R"({"event":"Progress","data":{"chunkLength":)"), std::string::npos);
  EXPECT_EQ(received, kNewExecutable.size());
  expect_nothing_installed();  // downloading installs nothing

  struct stat before {};
  ASSERT_EQ(::stat(executable_.c_str(), &before), 0);
  // install_update takes the verified download and keeps the permission bits of the file it
  // replaces.
  auto installed = install_update(s, *verified);
  ASSERT_TRUE(installed) << installed.message();
  EXPECT_EQ(testing::read_file(executable_), kNewExecutable);
  struct stat after {};
  ASSERT_EQ(::stat(executable_.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0750u);
  EXPECT_NE(after.st_ino, before.st_ino);  // a new file renamed over the old one
}

// -l makes minisign write the legacy signature format, which verification accepts as well.
TEST_F(UpdaterTest, TheLegacySignatureFormatIsAcceptedToo) {
  const std::string endpoint =
      serve_manifest(manifest("0.8.0", https("/app-0.8.0"), sign("app-0.8.0", "ours", "-l")));
  auto result = update(options(endpoint));
  ASSERT_TRUE(result) << result.message();
  EXPECT_EQ(testing::read_file(executable_), kNewExecutable);
}

// The update lands in the link's target and the link stays a link, so the path is resolved before
// replacing.
TEST_F(UpdaterTest, AnInstallThroughALinkReplacesTheFileItPointsTo) {
  const std::string link = install_dir_->at("link");
  ASSERT_EQ(::symlink(executable_.c_str(), link.c_str()), 0);
  auto s =
      options(serve_manifest(manifest("0.8.0", https("/app-0.8.0"), sign("app-0.8.0", "ours"))));
  s.executable_path = link;
  auto result = update(s);
  ASSERT_TRUE(result) << result.message();
  EXPECT_EQ(testing::read_file(executable_), kNewExecutable);
  struct stat info {};
  ASSERT_EQ(::lstat(link.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
}

// Each bad signature must fail with its own error lead and leave the install untouched.
TEST_F(UpdaterTest, BadSignaturesAreRefusedWithNothingInstalled) {
  dir_->write("site/other-file", "something else entirely");
  const std::string good = sign("app-0.8.0", "ours");
  std::string altered_comment = good;
  // Eleven is the length of file:orvane; changing its case alters the signed trusted comment.
  altered_comment.replace(altered_comment.find("file:orvane"), 11, "file:ORVANE");
  // Their key, but claiming our key id: only the Ed25519 check can catch it.
  std::string their_signature = sign("app-0.8.0", "theirs");
  {
    auto ours = parse_minisign_signature(good);
    auto theirs = parse_minisign_signature(their_signature);
    ASSERT_TRUE(ours && theirs);
    // Decodes the signature line, the second line, and overwrites the key id that follows its
    // first two bytes with ours, so the key id check passes and only the signature itself is
    // wrong.
    auto raw = decode_base64(their_signature.substr(their_signature.find('\n') + 1, 100));
    ASSERT_TRUE(raw);
    std::string forged = *raw;
    std::copy(ours->key_id.begin(), ours->key_id.end(), forged.begin() + 2);
    // The forged bytes are encoded again and replace just that line, leaving the comments and the
    // rest of the file as they were.
    const std::size_t line_start = their_signature.find('\n') + 1;
    const std::size_t line_end = their_signature.find('\n', line_start);
    their_signature.replace(line_start, line_end - line_start, base64(forged));
  }
  struct Case {
    const char* name;
    std::string signature;
    const char* error;
  };
  // Errors are matched by their lead only, through starts_with.
  const Case cases[] = {
      {"signature of another file", sign("other-file", "ours"), kSignatureMismatchText},
      {"signature by another key", sign("app-0.8.0", "theirs"), kWrongKeyText},
      {"another key under our key id", their_signature, kSignatureMismatchText},
      {"altered trusted comment", altered_comment, kTrustedCommentMismatchText},
      {"not a signature", "untrusted comment: x\nnope\ntrusted comment: y\nnope\n",
       kInvalidSignatureLead},
  };
  for (const Case& c : cases) {
    auto result =
        update(options(serve_manifest(manifest("0.8.0", https("/app-0.8.0"), c.signature))));
    ASSERT_FALSE(result) << c.name;
    EXPECT_TRUE(result.message().starts_with(c.error)) << c.name << ": " << result.message();
    expect_nothing_installed();
  }
}

// Equal, older, v-prefixed, pre-release and build-tagged forms next to 0.7.0 are none of them
// newer, so the check succeeds with an empty optional instead of an error.
TEST_F(UpdaterTest, NoDowngradeAndNoReinstall) {
  const std::string signature = sign("app-0.8.0", "ours");
  for (const char* version : {"0.7.0", "0.6.9", "v0.7.0", "0.7.0-rc.1", "0.7.0+build.2"}) {
    auto info = check_for_update(
        options(serve_manifest(manifest(version, https("/app-0.8.0"), signature))));
    ASSERT_TRUE(info) << version << ": " << info.message();
    EXPECT_FALSE(*info) << version;
  }
  // A crafted offer of an older release is refused at download as well.
  UpdateInfo older{"0.7.0",           "0.6.0", std::nullopt, std::nullopt, https("/app-0.8.0"),
                   base64(signature), {}};
  // An UpdateInfo built by hand skips check_for_update, so this refusal comes from
  // download_and_install itself.
  auto downloaded = download_and_install(options(https("/unused")), older);
  ASSERT_FALSE(downloaded);
  EXPECT_EQ(downloaded.message(), kNotNewerText);
  expect_nothing_installed();
  // A verified package is installed only over an older running version.
  auto newer =
      check_for_update(options(serve_manifest(manifest("0.8.0", https("/app-0.8.0"), signature))));
  ASSERT_TRUE(newer && *newer);
  auto verified = download_update(options(https("/unused")), **newer);
  ASSERT_TRUE(verified) << verified.message();
  auto s = options(https("/unused"));
  // Raising current_version to 0.8.0 after verification shows install_update compares versions
  // again, not only the download step.
  s.current_version = "0.8.0";
  auto installed = install_update(s, *verified);
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.message(), kNotNewerText);
  expect_nothing_installed();
}

// The page's road through the updater plugin: the release it checked is named by its id, the
// progress reaches only the window that downloads, and nothing unverified is installed.
class UpdaterPluginTest : public UpdaterTest {
 protected:
  // Three windows, an updater config with one endpoint and our public key, and overrides that
  // point the plugin at the test certificate and this test's executable.
  std::unique_ptr<testing::PluginHarness> harness(const std::string& endpoint) const {
    boost::json::object updater{{"endpoints", boost::json::array{boost::json::value(endpoint)}},
                                {"pubkey", base64(dir_->read("ours.pub"))}};
    return std::make_unique<testing::PluginHarness>(
        std::vector<std::string>{"main", "main-1", "capture"},
        UpdaterPluginOverrides{dir_->at("cert.pem"), executable_},
        boost::json::object{{"updater", std::move(updater)}});
  }

  // more is raw JSON text placed after the rid, starting with its own comma.
  static std::string rid_args(std::uint64_t rid, const std::string& more = "") {
    return R"({"rid":)" + std::to_string(rid) + more + "}";
  }
};

TEST_F(UpdaterPluginTest, CheckThenDownloadAndInstallWithProgressToTheCallingWindow) {
  auto h =
      harness(serve_manifest(manifest("0.8.0", https("/app-0.8.0"), sign("app-0.8.0", "ours"))));
  // The check answers a JSON object whose first key is rid, the id by which later commands name
  // this update.
  const auto checked = boost::json::parse(h->call("plugin:updater|check", "{}", "main-1"));
  ASSERT_TRUE(checked.is_object()) << checked;
  const auto& update = checked.as_object();
  EXPECT_EQ(update.begin()->key(), "rid");
  EXPECT_EQ(update.at("currentVersion"), "0.7.0");
  EXPECT_EQ(update.at("version"), "0.8.0");
  EXPECT_EQ(update.at("body"), "Fixes");
  const std::uint64_t rid = update.at("rid").to_number<std::uint64_t>();

  // Before any download, install is refused, an unknown rid is refused, and the ACL does not allow
  // the capture window download_and_install; none of these installs anything.
  EXPECT_EQ(h->call("plugin:updater|install", rid_args(rid)),
            std::string("error:") + kUpdateNotDownloadedText);
  EXPECT_EQ(h->call("plugin:updater|download", rid_args(rid + 100)),
            std::string("error:") + kUnknownUpdateText);
  EXPECT_EQ(h->call("plugin:updater|download_and_install", rid_args(rid), "capture"),
            "error:Command plugin:updater|download_and_install not allowed by ACL");
  expect_nothing_installed();

  // With onEvent set, progress is emitted under that event name, and the command answers null once
  // the update is installed.
  EXPECT_EQ(h->call("plugin:updater|download_and_install", rid_args(rid, R"(,"onEvent":"up:1")"),
                    "main-1"),
            "null");
  EXPECT_EQ(testing::read_file(executable_), kNewExecutable);
  std::vector<std::string> events;
  std::uint64_t received = 0;
  // Only events named up:1 count; each must target main-1, and the chunkLength values in their
  // data add up to the file size.
  for (const auto& event : h->app().events()) {
    if (event.event != "up:1") continue;
    EXPECT_EQ(event.target, std::optional<std::string>("main-1"));
    events.push_back(boost::json::serialize(event.payload));
    if (const auto* data = event.payload.as_object().if_contains("data")) {
      if (const auto* chunk = data->as_object().if_contains("chunkLength"))
        received += chunk->to_number<std::uint64_t>();
    }
  }
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(), R"({"event":"Started","data":{"contentLength":)" +
                                std::to_string(kNewExecutable.size()) + "}}");
  EXPECT_EQ(events.back(), R"({"event":"Finished"})");
  EXPECT_EQ(received, kNewExecutable.size());
  // An installed update is done with.
  EXPECT_EQ(h->call("plugin:updater|install", rid_args(rid)),
            std::string("error:") + kUnknownUpdateText);
}

TEST_F(UpdaterPluginTest, ADownloadIsKeptForALaterInstall) {
  auto h =
      harness(serve_manifest(manifest("0.8.0", https("/app-0.8.0"), sign("app-0.8.0", "ours"))));
  const auto checked = boost::json::parse(h->call("plugin:updater|check", "{}"));
  const std::uint64_t rid = checked.at("rid").to_number<std::uint64_t>();
  // download alone verifies and keeps the package for this rid, and a later install uses it.
  EXPECT_EQ(h->call("plugin:updater|download", rid_args(rid)), "null");
  expect_nothing_installed();
  EXPECT_TRUE(h->app().events().empty());  // no onEvent, no progress
  EXPECT_EQ(h->call("plugin:updater|install", rid_args(rid)), "null");
  EXPECT_EQ(testing::read_file(executable_), kNewExecutable);
}

// Signed by their key, every attempt fails with kWrongKeyText; the rid stays usable, and since
// nothing was kept, install still reports not downloaded.
TEST_F(UpdaterPluginTest, AFailedDownloadLeavesNothingAndMayBeTriedAgain) {
  auto h =
      harness(serve_manifest(manifest("0.8.0", https("/app-0.8.0"), sign("app-0.8.0", "theirs"))));
  const auto checked = boost::json::parse(h->call("plugin:updater|check", "{}"));
  const std::uint64_t rid = checked.at("rid").to_number<std::uint64_t>();
  for (int attempt = 0; attempt < 2; ++attempt) {
    const std::string answer = h->call("plugin:updater|download_and_install", rid_args(rid));
    EXPECT_TRUE(answer.starts_with(std::string("error:") + kWrongKeyText)) << answer;
  }
  EXPECT_EQ(h->call("plugin:updater|install", rid_args(rid)),
            std::string("error:") + kUpdateNotDownloadedText);
  expect_nothing_installed();
}

// When the offer is not newer, check answers JSON null instead of an object.
TEST_F(UpdaterPluginTest, NoNewerReleaseAnswersNull) {
  auto h =
      harness(serve_manifest(manifest("0.7.0", https("/app-0.8.0"), sign("app-0.8.0", "ours"))));
  EXPECT_EQ(h->call("plugin:updater|check", "{}"), "null");
}

// An http endpoint fails the check with the not-HTTPS lead and the address; an uppercase HTTP
// scheme is refused too, and with the 404 endpoint before it, the check as a whole fails.
TEST_F(UpdaterTest, PlainHttpIsRefusedEverywhere) {
  const std::string signature = sign("app-0.8.0", "ours");
  const std::string plain_port_url = "http://127.0.0.1:" + port_;
  {
    auto s = options(plain_port_url + "/latest.json");
    auto info = check_for_update(s);
    ASSERT_FALSE(info);
    EXPECT_EQ(info.message(),
              std::string(kCheckFailedLead) + kNotHttpsLead + plain_port_url + "/latest.json");
    s.endpoints = {https("/missing.json"), "HTTP://127.0.0.1/latest.json"};
    EXPECT_FALSE(check_for_update(s));
  }
  struct Case {
    const char* name;
    std::string url;
  };
  // A plain download address and an HTTPS redirect to plain HTTP both fail at download; the test
  // server's redirect path takes its target in to=.
  const Case downloads[] = {
      {"plain download address", plain_port_url + "/app-0.8.0"},
      {"redirect to plain HTTP", https("/redirect?to=" + plain_port_url + "/app-0.8.0")},
  };
  for (const Case& c : downloads) {
    auto result = update(options(serve_manifest(manifest("0.8.0", c.url, signature))));
    ASSERT_FALSE(result) << c.name;
    EXPECT_TRUE(result.message().starts_with(kDownloadFailedLead)) << result.message();
    expect_nothing_installed();
  }
  // A redirect that stays on HTTPS is followed.
  auto followed = update(options(
      serve_manifest(manifest("0.8.0", https("/redirect?to=" + https("/app-0.8.0")), signature))));
  EXPECT_TRUE(followed) << followed.message();
}

// With only the system's store to trust, the handshake fails during the check, before anything is
// downloaded.
TEST_F(UpdaterTest, AnUntrustedCertificateIsRefused) {
  auto s =
      options(serve_manifest(manifest("0.8.0", https("/app-0.8.0"), sign("app-0.8.0", "ours"))));
  s.ca_file.clear();  // the system's store does not know the throwaway certificate
  auto result = update(s);
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.message().starts_with(kCheckFailedLead)) << result.message();
  expect_nothing_installed();
}

// Each manifest problem gives the check lead and then its own lead: a missing platform entry names
// the target, bad JSON and a bad version share the manifest lead, and a 404 reports the HTTP
// status.
TEST_F(UpdaterTest, ManifestProblemsAreClearErrors) {
  const std::string signature = sign("app-0.8.0", "ours");
  struct Case {
    const char* name;
    std::string endpoint;
    std::string error;
  };
  const Case cases[] = {
      {"no entry for this platform",
       serve_manifest(manifest("0.8.0", https("/app-0.8.0"), signature, "windows-x86_64")),
       std::string(kCheckFailedLead) + kNoPlatformEntryLead + default_update_target()},
      {"not JSON", serve_manifest("{"), std::string(kCheckFailedLead) + kInvalidManifestLead},
      {"bad version", serve_manifest(manifest("zero", https("/app-0.8.0"), signature)),
       std::string(kCheckFailedLead) + kInvalidManifestLead + kInvalidVersionLead},
      {"missing", https("/missing.json"), std::string(kCheckFailedLead) + kHttpStatusLead + "404"},
  };
  for (const Case& c : cases) {
    auto info = check_for_update(options(c.endpoint));
    ASSERT_FALSE(info) << c.name;
    EXPECT_TRUE(info.message().starts_with(c.error)) << c.name << ": " << info.message();
  }
  // A failing endpoint gives way to the next one.
  auto s = options(https("/missing.json"));
  // Added after an endpoint that answers 404; the check moves on and takes this one's offer.
  s.endpoints.push_back(serve_manifest(manifest("0.8.0", https("/app-0.8.0"), signature)));
  auto info = check_for_update(s);
  ASSERT_TRUE(info) << info.message();
  EXPECT_TRUE(*info);
}

TEST(Minisign, ConfiguredKeyFormsAndStrictBase64) {
  const std::string line = "RWTjlaXxjXJrQK73Ff7gR2cJw+0uKsI5bWhxhMPfH4NG2qXdWLQX6Gfn";
  const std::string file =
      "untrusted comment: minisign public key 406B728DF1A595E3\n" + line + "\n";
  // The public key is accepted as the whole key file, as that file in base64, or as the bare key
  // line.
  for (const std::string& form : {base64(file), file, line}) {
    auto key = parse_minisign_public_key(form);
    ASSERT_TRUE(key) << form << ": " << key.message();
    // The key id is stored little-endian: the comment's hex read backwards.
    EXPECT_EQ(key->key_id, (MinisignKeyId{0xE3, 0x95, 0xA5, 0xF1, 0x8D, 0x72, 0x6B, 0x40}));
  }
  // A key line cut to 52 characters and an empty string are refused.
  EXPECT_FALSE(parse_minisign_public_key(line.substr(0, 52)));
  EXPECT_FALSE(parse_minisign_public_key(""));
  // Padding is accepted only as the end of a full group of four.
  EXPECT_EQ(*decode_base64("YWJj"), "abc");
  EXPECT_EQ(*decode_base64("YWI="), "ab");
  EXPECT_EQ(*decode_base64("YQ=="), "a");
  // Short padding, padding within a group, a space, a character outside the alphabet and data
  // after padding are all refused.
  for (const char* bad : {"YQ=", "Y=Q=", "YW J", "YWJ*", "YQ==YQ=="})
    EXPECT_FALSE(decode_base64(bad)) << bad;
}

}  // namespace
}  // namespace orvane::updater
