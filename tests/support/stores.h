#pragma once
// Helpers for the personal-store tests: a temporary data folder, a picture of every file below it (to show
// that a refused call changed nothing), file writing and reading, and running a command to its answer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <string>

#include "core/studio.h"
#include "platform/ipc.h"
#include "stores/store_kit.h"
#include "support/call_command.h"
#include "support/tempdir.h"

namespace kelm::testing {

namespace fs = std::filesystem;

using ::slurp;

inline void put_file(const fs::path& p, std::string_view text) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

// Every file and folder below `root` with its content and modification time: equal pictures mean nothing
// was written, created, renamed or removed.
inline std::map<std::string, std::string> tree(const fs::path& root) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  if (!fs::exists(root, ec)) return out;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); ++it) {
    const auto& e = *it;
    std::string rel = fs::relative(e.path(), root).string();
    struct stat st {};
    ::lstat(e.path().c_str(), &st);
    std::string stamp = std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    out[rel] = e.is_directory() ? "<folder>" : slurp(e.path()) + "@" + stamp;
  }
  return out;
}

// A temporary data folder: the store functions get it as their scope, and the commands find it through
// XDG_DATA_HOME.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_DATA_HOME", (tmp.path() / "xdg-data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (tmp.path() / "xdg-config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (tmp.path() / "xdg-cache").c_str(), 1);
    ::setenv("HOME", tmp.path().c_str(), 1);
    data = tmp.path() / "xdg-data" / "org.kelmhub.studio";
    fs::create_directories(data);
    scope = StoreScope{data, "production"};
  }

  // The sources the commands registered here are handed: the environment and the signed-in person are the
  // test's `env` and `signed_in`, read when a command runs.
  StoreSources sources() {
    return StoreSources{
        .environment = [this](Studio&) { return env; },
        .signed_in_user = [this](const Call&, std::string) -> rt::Awaitable<Result<std::string>> { co_return signed_in; },
        .now = system_wall_clock,
    };
  }

  TempDir tmp;
  fs::path data;
  StoreScope scope;
  std::string env = "production";
  Result<std::string> signed_in = fail("signed-out");
};

// Runs one command through a table to its answer, with `Studio` registered.
inline Answer run_command(const Commands& table, std::string cmd, Json payload) {
  states().manage(std::make_shared<Studio>());
  auto answer = std::make_shared<std::promise<Answer>>();
  Call call;
  call.cmd = std::move(cmd);
  call.payload = std::move(payload);
  call.respond = std::make_shared<Responder>([answer](Answer a) { answer->set_value(std::move(a)); });
  auto fut = answer->get_future();
  EXPECT_TRUE(table.dispatch(std::move(call)));
  return answer_json(fut.get());
}

// A wall clock that reads `secs` (whole Unix seconds) each time it is asked.
inline WallClock clock_at(const std::int64_t& secs) {
  return [&secs] { return std::chrono::system_clock::time_point(std::chrono::seconds(secs)); };
}

}  // namespace kelm::testing
