// The page's typed client (web/src/frame/core/*.ts) and the core's command table name the same commands: a
// command on one side only is either dead in the core or a call the core refuses.
#include "app/command_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "platform/ipc.h"

using namespace kelm;
namespace fs = std::filesystem;

namespace KELM_FILE_LOCAL {

std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every command of the client goes through `call('name', ...)` (or `call<Answer>('name', ...)`) in one of the
// client's files; this is the one form the contract reads.
std::set<std::string> names_in_client_text(const std::string& text) {
  static const std::regex form(R"(\bcall(<[^(]*?>)?\('([a-z][a-z0-9_]*)')");
  std::set<std::string> names;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), form); it != std::sregex_iterator(); ++it)
    names.insert((*it)[2].str());
  return names;
}

std::set<std::string> client_names() {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(fs::path(KELM_SOURCE_DIR) / "web/src/frame/core")) {
    if (entry.path().extension() != ".ts") continue;
    names.merge(names_in_client_text(slurp(entry.path())));
  }
  return names;
}

// The table's commands, the shell's own operations among them.
std::set<std::string> core_names() {
  std::set<std::string> names;
  for (const auto& name : command_table().names()) names.insert(name);
  return names;
}

std::string only_in(const std::set<std::string>& side, const std::set<std::string>& other) {
  std::string out;
  for (const auto& name : side)
    if (!other.contains(name)) out += (out.empty() ? "" : ", ") + name;
  return out;
}

TEST(CommandContract, ClientAndCoreNameTheSameCommands) {
  const auto client = client_names();
  const auto core = core_names();
  ASSERT_GT(client.size(), 50u) << "the client's files were not found or not read";
  EXPECT_EQ(only_in(client, core), "") << "called by the page's client but not registered in the core";
  EXPECT_EQ(only_in(core, client), "") << "registered in the core but missing from the page's client";
}

// The one form the contract reads: what it must find and what it must not take for a command.
TEST(CommandContract, ReadsTheClientsOneForm) {
  struct Case {
    const char* text;
    std::set<std::string> names;
  };
  const Case cases[] = {
      {"export const a = () => call('caught_due');", {"caught_due"}},
      {"export const b = (k: string) => call<string | null>('snapshot_pane', { key: k });", {"snapshot_pane"}},
      {"call<Record<string, unknown>>('qovi_moments')\ncall('x_y', {})", {"qovi_moments", "x_y"}},
      {"recall('no_name'); call(name, args); invoke('gateway');", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(names_in_client_text(c.text), c.names) << c.text;
}

}  // namespace
