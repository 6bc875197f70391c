// The shell's own operations on the whole road of a page call: the opener's scope, the calling page's window, and
// arguments that cannot be read.
#include "windows/shell_operations.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "support/fake_shell.h"

using namespace kelm;

namespace KELM_FILE_LOCAL {

constexpr std::string_view kApp = "kelmapp://localhost";

// Sends one command through handle_invoke with a fresh table that holds just the shell operations,
// and blocks until the responder delivers its Answer. The label stays "own-app-crit" whatever
// window is passed.
Answer invoke(const std::string& cmd, std::string payload_text, std::string window = "studio") {
  Commands table;
  register_shell_operation_commands(table);
  // Shared because the responder's lambda keeps its own reference: the promise stays alive even if
  // an answer comes after this function has thrown.
  auto done = std::make_shared<std::promise<Answer>>();
  auto got = done->get_future();
  Call call;
  call.cmd = cmd;
  call.payload_text = std::move(payload_text);
  call.label = "own-app-crit";
  call.window = std::move(window);
  call.origin = std::string(kApp);
  call.respond = std::make_shared<Responder>([done](Answer a) { done->set_value(std::move(a)); });
  handle_invoke(table, std::move(call), kApp);
  // The bounded wait turns a command that never responds into a failed test rather than a hung
  // run.
  if (got.wait_for(std::chrono::seconds(30)) != std::future_status::ready) throw std::runtime_error("no answer");
  return got.get();
}

// Balanced brackets, so nested(2) is "[[]]" and depth is the only unusual thing about the value.
std::string nested(std::size_t levels) {
  return std::string(levels, '[') + std::string(levels, ']');
}

TEST(ShellOperations, OpenUrlOpensOnlyWhatTheOpenerAllows) {
  ScopedFakeShell fake;
  EXPECT_EQ(invoke("open_url", R"({"url":"https://example.org/a"})"), Answer(OrderedJson(nullptr)));
  EXPECT_EQ(invoke("open_url", R"({"url":"mailto:a@example.org"})"), Answer(OrderedJson(nullptr)));
  EXPECT_EQ(invoke("open_url", R"({"url":"file:///etc/passwd"})").error(),
            "Not allowed to open url file:///etc/passwd");
  EXPECT_EQ(invoke("open_url", R"({})").error(),
            "invalid args `url` for command `open_url`: command open_url missing required key url");
  // The refused file address and the call without a url must leave no trace here; the two allowed
  // ones appear in call order.
  EXPECT_EQ(fake.shell.opened(), (std::vector<std::string>{"https://example.org/a", "mailto:a@example.org"}));
}

TEST(ShellOperations, DeepArgumentsAreRefused) {
  ScopedFakeShell fake;
  EXPECT_EQ(invoke("open_url", "{\"url\":" + nested(500'000) + "}").error(),
            "invalid args `url` for command `open_url`: recursion limit exceeded");
  EXPECT_TRUE(fake.shell.opened().empty());
}

TEST(ShellOperations, WindowOperationsActOnTheCallersOwnWindow) {
  ScopedFakeShell fake;
  fake.shell.set_windows({"studio", "own-app-crit", "own-app-wall"});
  EXPECT_EQ(invoke("window_close", "{}", "own-app-crit"), Answer(OrderedJson(nullptr)));
  EXPECT_EQ(fake.shell.closed_windows(), std::vector<std::string>{"own-app-crit"});
  EXPECT_EQ(invoke("window_destroy", "{}", "own-app-wall"), Answer(OrderedJson(nullptr)));
  // Here window and label differ, so this case shows that the target comes from the window and not
  // from the label.
  EXPECT_EQ(fake.shell.destroyed_windows(), std::vector<std::string>{"own-app-wall"});
  EXPECT_EQ(invoke("window_close_pending", "{}", "own-app-crit"), Answer(OrderedJson(nullptr)));
}

// No ScopedFakeShell is created in this test, yet both commands must still answer null rather than
// an error.
TEST(ShellOperations, WithoutAShellTheyStillAnswer) {
  EXPECT_EQ(invoke("window_close", "{}"), Answer(OrderedJson(nullptr)));
  EXPECT_EQ(invoke("open_url", R"({"url":"https://example.org/"})"), Answer(OrderedJson(nullptr)));
}

}  // namespace
