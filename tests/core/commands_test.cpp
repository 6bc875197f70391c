/*
 * Sends calls through handle_invoke and checks how each kind of command reads its arguments, on
 * which thread it answers and what a refusal says. invoke plays the shell's part and turns the
 * responder into a future; table() supplies one small command of each kind, whose answers reveal
 * what arrived.
 */
#include "core/commands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

using namespace kelm;

namespace KELM_FILE_LOCAL {

constexpr std::string_view kApp = "kelmapp://localhost";

// Keeps the thread the responder ran on beside the answer, so a test can tell whether the work
// left the caller's thread.
struct Answered {
  Answer answer;
  std::thread::id thread;
};

// Hands a call as the shell does: the payload still as the page's text.
std::future<Answered> invoke(const Commands& table, std::string cmd, std::string payload_text) {
  // Shared with the responder because invoke may return before the answer comes. A second answer
  // would make set_value throw, so the promise also guards the rule of one answer per call.
  auto done = std::make_shared<std::promise<Answered>>();
  auto got = done->get_future();
  Call call;
  call.cmd = std::move(cmd);
  call.payload_text = std::move(payload_text);
  call.label = "shell";
  call.origin = std::string(kApp);
  call.respond = std::make_shared<Responder>(
      [done](Answer a) { done->set_value(Answered{std::move(a), std::this_thread::get_id()}); });
  handle_invoke(table, std::move(call), kApp);
  return got;
}

// Turns a lost answer into a failed test after 30 seconds, where get() alone would wait forever.
Answered wait(std::future<Answered> f) {
  if (f.wait_for(std::chrono::seconds(30)) != std::future_status::ready) throw std::runtime_error("no answer");
  return f.get();
}

Commands table() {
  using namespace cmd;
  Commands c;
  c.quick("set_language", reads(arg<std::string>("language")),
          [](const std::string& language) -> Result<std::string> { return language; });
  c.task("easel_save", reads(arg<std::string>("json")),
         [](std::string json) -> rt::Awaitable<Result<std::string>> { co_return std::to_string(json.size()); });
  // taken_text hands the body a string it may change, unlike the const reference used for the
  // user.
  c.blocking("scene_size", reads(arg<std::string>("user"), taken_text("json")),
             [](const std::string& user, std::string& json) -> Result<std::string> {
               return user + ":" + std::to_string(json.size());
             });
  return c;
}

// nested(2) gives "[[]]".
std::string nested(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

TEST(Dispatch, QuickCommandsReadTheirArgumentsBeforeReturning) {
  Commands t = table();
  auto f = invoke(t, "set_language", R"({"language":"hi\ud83d"})");
  // A wait of zero seconds succeeds only if the answer was there when invoke returned.
  ASSERT_EQ(f.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  // The escape is half of a surrogate pair, which has no UTF-8 form, so it arrives as the
  // replacement character U+FFFD, the three bytes EF BF BD.
  EXPECT_EQ(f.get().answer.value(), "hi\xEF\xBF\xBD");
}

TEST(Dispatch, TaskCommandsDecodeTheirArgumentsOnTheRuntime) {
  Commands t = table();
  // Even a text that cannot be read is left to the task: the caller's thread never parses it.
  auto bad = wait(invoke(t, "easel_save", R"({"json": tru)"));
  EXPECT_NE(bad.thread, std::this_thread::get_id());
  EXPECT_TRUE(bad.answer.error().starts_with("invalid args `json` for command `easel_save`: ")) << bad.answer.error();
  auto ok = wait(invoke(t, "easel_save", R"({"json":"abc"})"));
  EXPECT_EQ(ok.answer.value(), "3");
}

TEST(Dispatch, ATakenTextReachesABlockingBodyAndIsReadInItsTurn) {
  Commands t = table();
  EXPECT_EQ(wait(invoke(t, "scene_size", R"({"user":"ana","json":"abcd"})")).answer.value(), "ana:4");
  // The reads keep their order: the missing person is named before the scene.
  EXPECT_EQ(wait(invoke(t, "scene_size", R"({"json":4})")).answer.error(),
            "invalid args `user` for command `scene_size`: command scene_size missing required key user");
  EXPECT_EQ(wait(invoke(t, "scene_size", R"({"user":"ana","json":4})")).answer.error(),
            "invalid args `json` for command `scene_size`: invalid type: integer `4`, expected a string");
}

TEST(Dispatch, DeepArgumentsAreRefusedWithOneAnswerEach) {
  Commands t = table();
  // Half a million levels would exhaust the stack of a parser that recursed through all of them;
  // the limit has to stop it and still produce an answer, for a task here and a quick command
  // below.
  std::string deep = "{\"json\":" + nested(500'000) + "}";
  EXPECT_EQ(wait(invoke(t, "easel_save", deep)).answer.error(),
            "invalid args `json` for command `easel_save`: recursion limit exceeded");
  EXPECT_EQ(wait(invoke(t, "set_language", "{\"language\":" + nested(500'000) + "}")).answer.error(),
            "invalid args `language` for command `set_language`: recursion limit exceeded");
}

TEST(Dispatch, RefusalsKeepTheWholeName) {
  Commands t = table();
  // The length is given because the name contains a zero byte: 12 letters, the zero and "x" make
  // 14. Cut at the zero, it would match a registered command. The expected text has 8 + 14 + 19 =
  // 41 bytes.
  std::string name("set_language\0x", 14);
  EXPECT_EQ(wait(invoke(t, name, "{}")).answer.error(), std::string("Command set_language\0x not allowed by ACL", 41));
}

}  // namespace
