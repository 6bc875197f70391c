// `desk_moments` over a room with 500 kept pictures in three tool folders, through the command table as a page call
// reaches it (sign-in source, blocking pool, answer built).
#include "windows/desk_pictures.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>

#include "core/studio.h"
#include "platform/ipc.h"

using namespace kelm;

namespace {

// Times one page-style command from dispatch to answer over a folder tree of small files. The
// benchmark points the XDG folders at a temporary home, writes the files, registers the command
// with a stand-alone sign-in source and then calls it in a loop. This helper blocks on a future
// until the responder fires, so an iteration covers work done on other threads too. The responder
// shares ownership of the promise.
Answer call(const Commands& table, const std::string& cmd, Json args) {
  auto answer = std::make_shared<std::promise<Answer>>();
  auto got = answer->get_future();
  Call c;
  c.cmd = cmd;
  c.payload = std::move(args);
  c.respond = std::make_shared<Responder>([answer](Answer a) { answer->set_value(std::move(a)); });
  table.dispatch(std::move(c));
  return got.get();
}

void DeskMoments500(benchmark::State& state) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "kelm-bench-XXXXXX").string();
  const std::filesystem::path home_path = mkdtemp(tmpl.data());
  struct Remove {
    std::filesystem::path p;
    ~Remove() { std::filesystem::remove_all(p); }
  } remove{home_path};
  setenv("XDG_DATA_HOME", (home_path / "d").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home_path / "k").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home_path / "c").c_str(), 1);
  states().manage(std::make_shared<Studio>());
  auto room = home_path / "d/org.kelmhub.studio/moments/production/u42/r12";
  const char* tools[] = {"lessons", "sketch", "code"};
  // i % 3 deals the files out as 167, 167 and 166; stepping the name by 1800 keeps all 500 names
  // distinct.
  for (int i = 0; i < 500; ++i) {
    auto dir = room / tools[i % 3];
    std::filesystem::create_directories(dir);
    std::ofstream(dir / (std::to_string(1'700'000'000 + i * 1800) + ".jpg")) << std::string(20000, 'j');
  }
  Commands table;
  DeskSources sources;
  // This user and the "r12" sent in the call must match the end of the room path filled above.
  sources.signed_in_user = [](const Call&, std::string) -> rt::Awaitable<Result<std::string>> { co_return "u42"; };
  register_desk_picture_commands(table, sources);
  std::size_t n = 0;
  for (auto _ : state) {
    auto a = call(table, "desk_moments", {{"room", "r12"}});
    if (!a) state.SkipWithError(a.error().c_str());
    n = a ? a->size() : 0;
  }
  state.counters["entries"] = static_cast<double>(n);
}
BENCHMARK(DeskMoments500)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
