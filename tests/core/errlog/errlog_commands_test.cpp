// errlog_write, errlog_read and errlog_clear through the command table, and the core's own writer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <memory>

#include "core/errlog/errlog.h"
#include "core/studio.h"
#include "platform/ipc.h"
#include "support/tempdir.h"

using namespace kelm;

namespace KELM_FILE_LOCAL {

class ErrlogCommands : public testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
    setenv("HOME", home.path().c_str(), 1);
    register_errlog_commands(table);
  }
  // Turns the callback-style command table into a blocking call: the responder fulfils a promise
  // and get() waits for it, so an answer given on another thread works too. The lambda holds
  // `done` by reference, and a second answer would make set_value throw.
  Answer call(const std::string& cmd, Json args) {
    std::promise<Answer> done;
    Call c;
    c.cmd = cmd;
    c.payload = std::move(args);
    c.label = "shell";
    c.respond = std::make_shared<Responder>([&](Answer a) { done.set_value(std::move(a)); });
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function returning void.
    EXPECT_TRUE(table.dispatch(std::move(c)));
    return done.get_future().get();
  }
  // Declared before `table`, so the folder outlives the table when the fixture is torn down.
  TempDir home;
  Commands table;
};

TEST_F(ErrlogCommands, WriteReadClear) {
  EXPECT_EQ(call("errlog_read", {{"env", "production"}}), Answer(Json::array()));
  // "Page" with a capital is not a known kind and is stored as "script"; the message is trimmed
  // and its token masked.
  ASSERT_EQ(call("errlog_write", {{"env", "production"}, {"kind", "Page"}, {"msg", " token=abc "}}), Answer(nullptr));
  // A null stack is accepted like a missing one, and `at` ends up in `where` without its slash.
  ASSERT_EQ(
      call("errlog_write",
           {{"env", "production"}, {"kind", "promise"}, {"msg", "two"}, {"stack", nullptr}, {"at", "app/x.ts:3"}}),
      Answer(nullptr));
  auto read = call("errlog_read", {{"env", "production"}});
  ASSERT_TRUE(read);
  ASSERT_EQ(read->size(), 2u);
  // The second write comes back first, since reading runs from newest to oldest.
  EXPECT_EQ((*read)[0]["msg"], "two");
  EXPECT_EQ((*read)[0]["where"], "appx.ts:3");
  EXPECT_EQ((*read)[1]["kind"], "script");
  EXPECT_EQ((*read)[1]["msg"], "token=[hidden]");
  EXPECT_EQ((*read)[1]["stack"], "");
  EXPECT_EQ((*read)[1]["v"], "0.5.10");
  EXPECT_EQ(read->at(1).size(), 7u);
  // ElementsAre compares in order, so this pins the stored key order as well as the set of keys.
  for (const auto& entry : *read) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : entry.items()) keys.push_back(key);
    EXPECT_THAT(keys, testing::ElementsAre("t", "kind", "msg", "stack", "where", "v", "os"));
  }
  EXPECT_EQ(call("errlog_clear", {{"env", "production"}}), Answer(nullptr));
  EXPECT_EQ(call("errlog_read", {{"env", "production"}}), Answer(Json::array()));
}

// Names may have up to 32 characters; blanks, dots with slashes and non-ASCII letters are refused.
// errlog_clear suits the check because it answers null even where no log exists.
TEST_F(ErrlogCommands, EnvironmentNames) {
  const std::pair<std::string, bool> cases[] = {
      {"production", true}, {"a-1", true},        {std::string(32, 'e'), true}, {std::string(33, 'e'), false},
      {"", false},          {"has blank", false}, {"caf\u00E9", false},         {"../up", false}};
  for (const auto& [env, ok] : cases) {
    auto r = call("errlog_clear", {{"env", env}});
    if (ok)
      EXPECT_EQ(r, Answer(nullptr)) << env;
    else
      EXPECT_EQ(r, Answer(std::unexpected(std::string("bad environment")))) << env;
  }
}

TEST_F(ErrlogCommands, ArgumentErrorsComeFirst) {
  // A number for `kind` fails while the arguments are read, and the message names both the
  // argument and the command.
  auto r = call("errlog_write", {{"env", "production"}, {"kind", 3}, {"msg", "m"}});
  ASSERT_FALSE(r);
  EXPECT_THAT(r.error(), testing::HasSubstr("invalid args `kind` for command `errlog_write`"));
}

TEST_F(ErrlogCommands, CaughtFailureWritesCoreEntry) {
  // This form of the call takes just the environment name; the entry is then found in that folder
  // under logs_dir().
  set_error_log_target(std::string("caught"));
  errlog_core("job failed for /home/zed/file", "caught_list", "");
  auto got = read_error_log(*logs_dir() / "caught");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].kind, "core");
  EXPECT_EQ(got[0].where, "caught_list");
  EXPECT_EQ(got[0].msg, "job failed for /home/[user]/file");
  EXPECT_EQ(got[0].v, "0.5.10");
}

}  // namespace
