/*
 * Tests run commands through the dispatcher against a fake application and check the handled flag
 * and the reply. They cover exact name matching, per-key argument errors, byte and JSON reply
 * forms, and the conflict check on writes. They also cover how run_command answers inline and task
 * rows through the Responder. For task rows, a std::promise set inside the Responder lets the test
 * wait for a reply that arrives on another thread after run_command has already returned. Each
 * test builds its own temporary folder and fake application, so no state carries between tests.
 */
#include "lib/dispatch.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

#include "lib/args.hpp"
#include "platform/app/ipc/runtime.hpp"
#include "support/call_helpers.hpp"
#include "support/temp_dir.hpp"
#include "vault/notes/notes.hpp"

namespace orvane {
namespace {

using testing::call;
using testing::error_of;
using testing::text_of;

// Each name differs from "vault_read" only by case, surrounding spaces, one letter too few or too
// many, emptiness or length. None is handled, and each reply repeats the name as given. The last
// check shows the exact name is handled even with empty arguments; only the handled flag is
// asserted there, since the reply itself may be an error.
TEST(DispatchCommand, MatchesExactNamesOnly) {
  fake::FakeApp app;
  for (const char* name : {"VAULT_READ", "Vault_read", " vault_read", "vault_read ", "vault_rea",
                           "vault_readx", "", "x", "a_name_that_is_far_too_long_to_be_a_command"}) {
    SCOPED_TRACE(name);
    auto outcome = call(app, name, "{}");
    EXPECT_FALSE(outcome.handled);
    EXPECT_EQ(error_of(outcome.reply), std::string("Command ") + name + " not found");
  }
  EXPECT_TRUE(call(app, "vault_read", "{}").handled);
}

// The same error comes back for an object, an array and a bare null, so this command fails before
// it reads any key.
TEST(DispatchCommand, SetDefaultMdHandlerAlwaysFails) {
  fake::FakeApp app;
  for (const char* args : {"{}", "{\"anything\":1}", "[]", "null"}) {
    EXPECT_EQ(error_of(call(app, "set_default_md_handler", args).reply), "macOS only");
  }
}

// A vault_write case whose json may hold a bare V after a colon, to be replaced by the test
// folder's path.
struct ArgCase {
  const char* json;
  const char* error;  // nullptr: the call goes through
};

TEST(DispatchCommand, ArgumentErrorsOfVaultWrite) {
  testing::TempDir dir;
  fake::FakeApp app;
  // The path is serialized as a JSON string, quotes and escapes included, so it can be spliced
  // into the case text as a value.
  const std::string vault = boost::json::serialize(boost::json::value(dir.path()));
  // Cases that name a key report that key first: vault before path before markdown. expectedMtime
  // is an optional u64, so it may be absent or null, but -1, 1.5 and "12" each fail with their own
  // text. 18446744073709551615 is the largest u64 and passes. Keys the row does not read, such as
  // extra and more, are ignored.
  const ArgCase cases[] = {
      {R"({"path":"a.md","markdown":"x"})",
       "invalid args `vault` for command `vault_write`: command vault_write missing required key "
       "vault"},
      {R"({"vault":null,"path":"a.md","markdown":"x"})",
       "invalid args `vault` for command `vault_write`: invalid type: null, expected a string"},
      {R"({"vault":V,"path":7,"markdown":"x"})",
       "invalid args `path` for command `vault_write`: invalid type: integer `7`, expected a "
       "string"},
      {R"({"vault":V,"path":"a.md"})",
       "invalid args `markdown` for command `vault_write`: command vault_write missing required "
       "key markdown"},
      {R"({"vault":V,"path":"a.md","markdown":"x","expectedMtime":-1})",
       "invalid args `expectedMtime` for command `vault_write`: invalid value: integer `-1`, "
       "expected u64"},
      {R"({"vault":V,"path":"a.md","markdown":"x","expectedMtime":1.5})",
       "invalid args `expectedMtime` for command `vault_write`: invalid type: floating point "
       "`1.5E0`, expected u64"},
      {R"({"vault":V,"path":"a.md","markdown":"x","expectedMtime":"12"})",
       "invalid args `expectedMtime` for command `vault_write`: invalid type: string \"12\", "
       "expected u64"},
      {R"({"vault":V,"path":"a.md","markdown":"x","expectedMtime":null})", nullptr},
      {R"({"vault":V,"path":"a.md","markdown":"x"})", nullptr},
      {R"({"vault":V,"path":"a.md","markdown":"x","extra":[1,2],"more":{}})", nullptr},
      {R"({"vault":V,"path":"a.md","markdown":"x","expectedMtime":18446744073709551615})", nullptr},
  };
  for (const auto& c : cases) {
    std::string json = c.json;
    // Only a V directly after a colon is the placeholder; the cases without a vault value contain
    // no capital V and keep their text.
    if (auto at = json.find('V'); at != std::string::npos && json[at - 1] == ':') {
      json.replace(at, 1, vault);
    }
    SCOPED_TRACE(json);
    ::unlink(dir.at("a.md").c_str());
    auto outcome = call(app, "vault_write", json);
    if (c.error != nullptr) {
      EXPECT_EQ(error_of(outcome.reply), c.error);
      EXPECT_FALSE(dir.exists("a.md")) << "a refused call must write nothing";
    } else {
      EXPECT_TRUE(std::holds_alternative<boost::json::value>(outcome.reply))
          << text_of(outcome.reply);
      EXPECT_EQ(dir.read("a.md"), "x");
    }
  }
}

TEST(DispatchCommand, ABytesPayloadIsRefusedByKey) {
  fake::FakeApp app;
  // call_bytes sends a raw byte payload. The first key the command reads, vault, reports that it
  // found bytes where a value was expected.
  auto outcome = testing::call_bytes(app, "vault_read", Bytes{1, 2, 3});
  EXPECT_EQ(error_of(outcome.reply),
            "invalid args `vault` for command `vault_read`: command vault_read expected a value "
            "for key vault but the IPC call used a bytes payload");
}

TEST(DispatchCommand, ReadBytesAnswersTheRawBodyNotAJsonArray) {
  testing::TempDir dir;
  // The length 6 is given explicitly because the content holds a NUL byte, which would end a plain
  // C string early.
  dir.write("pic.bin", std::string("\x89PNG\0\x01", 6));
  fake::FakeApp app;
  boost::json::object args{{"vault", dir.path()}, {"path", "pic.bin"}};
  auto outcome = call(app, "vault_read_bytes", boost::json::serialize(args));
  const auto* bytes = std::get_if<Bytes>(&outcome.reply);
  ASSERT_NE(bytes, nullptr) << text_of(outcome.reply);
  // The reply is the Bytes alternative and matches the file byte for byte, not as a JSON array of
  // numbers.
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), std::string("\x89PNG\0\x01", 6));
}

// A note over the JSON bound is never escaped into JSON: the JSON read names its size, and the
// text read answers its time and its bytes exactly; a text that is not UTF-8 is refused by both.
TEST(DispatchCommand, ALargeNoteComesAsBytesWithItsTimeNotAsJson) {
  testing::TempDir dir;
  fake::FakeApp app;
  // The note is kJsonNoteMaxBytes of x plus a prefix, so it is over the bound by exactly the
  // prefix's length.
  const std::string text =
      "\xef\xbb\xbf# Large \xf0\x9f\x9a\x80\r\n" + std::string(vault::kJsonNoteMaxBytes, 'x');
  dir.write("large.md", text);
  dir.write("small.md", "# Small");
  // This note is over the bound as well, and its bytes are not valid UTF-8, as the error expected
  // below shows.
  dir.write("latin1.md", "caf\xe9" + std::string(vault::kJsonNoteMaxBytes, 'x'));
  const auto args = [&](const char* path) {
    return boost::json::serialize(boost::json::object{{"vault", dir.path()}, {"path", path}});
  };

  // Past the bound, vault_read answers only the path and the size; the markdown is left out.
  EXPECT_EQ(text_of(call(app, "vault_read", args("large.md")).reply),
            "{\"path\":\"large.md\",\"size\":" + std::to_string(text.size()) + "}");
  // vault_read_text answers Bytes: first the modification time, then a newline, then the file
  // unchanged.
  auto read = call(app, "vault_read_text", args("large.md"));
  const auto* bytes = std::get_if<Bytes>(&read.reply);
  ASSERT_NE(bytes, nullptr) << text_of(read.reply);
  const std::string answer(bytes->begin(), bytes->end());
  const auto line = answer.find('\n');
  ASSERT_NE(line, std::string::npos);
  struct stat info {};
  ASSERT_EQ(::stat(dir.at("large.md").c_str(), &info), 0);
  // The time is in milliseconds, computed as seconds times 1000 plus nanoseconds divided by
  // 1000000. For example, tv_sec 1700 with tv_nsec 250000000 gives 1700250.
  EXPECT_EQ(answer.substr(0, line),
            std::to_string(static_cast<std::uint64_t>(info.st_mtim.tv_sec) * 1000 +
                           info.st_mtim.tv_nsec / 1000000));
  // Comparing from just past the first newline to the end shows the leading bytes and the CR LF
  // pair come back untouched.
  EXPECT_TRUE(answer.compare(line + 1, std::string::npos, text) == 0);

  // A small note is also answered as bytes; text_of renders a Bytes reply with a "bytes:" prefix.
  EXPECT_EQ(text_of(call(app, "vault_read_text", args("small.md")).reply).substr(0, 6), "bytes:");
  // vault_read still answers an object for the non-UTF-8 note, because over the bound it reports
  // only the size.
  EXPECT_EQ(text_of(call(app, "vault_read", args("latin1.md")).reply).substr(0, 1), "{");
  EXPECT_EQ(error_of(call(app, "vault_read_text", args("latin1.md")).reply),
            "read failed: stream did not contain valid UTF-8");
  EXPECT_EQ(error_of(call(app, "vault_read_text", args("missing.md")).reply),
            "read failed: No such file or directory (os error 2)");
}

// The first write answers the note's new modification time as a JSON number, and a read reports
// that same number as modified.
TEST(DispatchCommand, NoteRoundTripWithConflict) {
  testing::TempDir dir;
  fake::FakeApp app;
  boost::json::object args{{"vault", dir.path()}, {"path", "n.md"}, {"markdown", "one"}};
  auto first = call(app, "vault_write", boost::json::serialize(args));
  ASSERT_TRUE(std::holds_alternative<boost::json::value>(first.reply)) << text_of(first.reply);
  const auto mtime = std::get<boost::json::value>(first.reply).to_number<std::uint64_t>();

  auto read =
      call(app, "vault_read",
           boost::json::serialize(boost::json::object{{"vault", dir.path()}, {"path", "n.md"}}));
  EXPECT_EQ(text_of(read.reply),
            "{\"path\":\"n.md\",\"markdown\":\"one\",\"modified\":" + std::to_string(mtime) + "}");

  args["markdown"] = "stale";
  // An expectedMtime one below the stored time makes the write answer "conflict:" followed by the
  // stored time, and the file keeps "one".
  args["expectedMtime"] = mtime - 1;
  EXPECT_EQ(error_of(call(app, "vault_write", boost::json::serialize(args)).reply),
            "conflict:" + std::to_string(mtime));
  EXPECT_EQ(dir.read("n.md"), "one");
}

// A task row answers from the runtime, after dispatch has returned to the caller.
boost::asio::awaitable<CommandReply> slow_task(Call& call) {
  // A missing or mistyped name becomes this task's reply, so argument errors for task rows are
  // produced inside the task.
  auto name = args::string_arg(call, "name");
  if (!name) co_return name.error();
  // The lambda holds its own copy of the name while it sleeps on a blocking thread, independent of
  // the Call.
  auto job = [n = *name] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return n + "!";
  };
  auto outcome = co_await runtime::run_blocking(job);
  // Index 0 of the outcome holds the job's return value, which is sent back as a JSON string.
  co_return boost::json::value(std::get<0>(outcome));
}

TEST(RunCommand, TaskRowsReturnAtOnceAndAnswerLater) {
  const CommandRow row{"slow_task", TaskCommand{&slow_task}};
  std::atomic<int> answered{0};
  std::promise<std::string> reply;
  Call c{"slow_task", boost::json::parse(R"({"name":"done"})"), "main", nullptr,
         Responder([&](CommandReply r) {
           answered++;
           reply.set_value(text_of(r));
         })};
  run_command(row, std::move(c));
  // The job sleeps 50 ms, so a run_command that waited for the task would already have answered by
  // this check.
  EXPECT_EQ(answered.load(), 0) << "the caller must not wait for the task";
  // The promise's get blocks until the Responder fires; the reply is the serialized string, quotes
  // included.
  EXPECT_EQ(reply.get_future().get(), "\"done!\"");
}

TEST(RunCommand, TaskArgumentErrorsComeFromTheTask) {
  const CommandRow row{"slow_task", TaskCommand{&slow_task}};
  std::promise<std::string> reply;
  Call c{"slow_task", boost::json::parse("{}"), "main", nullptr,
         Responder([&](CommandReply r) { reply.set_value(text_of(r)); })};
  run_command(row, std::move(c));
  // The argument error arrives through the Responder, rendered with the "error:" prefix, not as a
  // return from run_command.
  EXPECT_EQ(reply.get_future().get(),
            "error:invalid args `name` for command `slow_task`: command slow_task missing "
            "required key name");
}

// What a library throws deep inside a command: a string past its largest size.
CommandReply throwing_inline(Call&) {
  boost::json::string text;
  // Asking for more than max_size makes resize throw from inside the library, standing in for a
  // failure deep in a command.
  text.resize(text.max_size() + 1);
  return boost::json::value(std::move(text));
}

boost::asio::awaitable<CommandReply> throwing_task(Call&) {
  auto job = [] { return 1; };
  (void)co_await runtime::run_blocking(job);
  // The throw comes after a co_await, so it is raised once the coroutine has resumed from the
  // blocking job, not during the first call.
  throw std::length_error("string too large");
}

TEST(RunCommand, AnExceptionInACommandBecomesItsErrorAnswer) {
  const CommandRow inline_row{"throws", InlineCommand{&throwing_inline}};
  std::string inline_reply;
  run_command(inline_row, Call{"throws", boost::json::parse("{}"), "main", nullptr,
                               Responder([&](CommandReply r) { inline_reply = text_of(r); })});
  // Only the prefix is checked here, because the message after it comes from the library; the task
  // case below uses the test's own message.
  EXPECT_TRUE(inline_reply.starts_with("error:command failed: ")) << inline_reply;

  const CommandRow task_row{"throws", TaskCommand{&throwing_task}};
  std::promise<std::string> task_reply;
  run_command(task_row, Call{"throws", boost::json::parse("{}"), "main", nullptr,
                             Responder([&](CommandReply r) { task_reply.set_value(text_of(r)); })});
  EXPECT_EQ(task_reply.get_future().get(), "error:command failed: string too large");
}

TEST(RunCommand, ManyTasksWaitingOnBlockingWorkAllAnswer) {
  const CommandRow row{"slow_task", TaskCommand{&slow_task}};
  // Each Responder captures its own index, so every reply must carry its own number back and none
  // may be lost or swapped.
  constexpr int kCalls = 64;  // more than there are workers: waiting must not hold one
  std::vector<std::promise<std::string>> replies(kCalls);
  for (int i = 0; i < kCalls; ++i) {
    Call c{"slow_task", boost::json::value{{"name", std::to_string(i)}}, "main", nullptr,
           Responder([&replies, i](CommandReply r) { replies[i].set_value(text_of(r)); })};
    run_command(row, std::move(c));
  }
  for (int i = 0; i < kCalls; ++i) {
    EXPECT_EQ(replies[i].get_future().get(), "\"" + std::to_string(i) + "!\"");
  }
}

}  // namespace
}  // namespace orvane
