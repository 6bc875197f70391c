// The sketchbook's two costs that grow with the person's work: the pending scan over a full easels folder
// (2,000 sheets, half already in the sync record), and one push of a 10 MiB sheet with its picture to the
// loopback double (read, send over TLS, record). Run inside tests/netns-run.sh.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "coursework/sketchbook_push.h"
#include "coursework/sketchbook_record.h"
#include "coursework/sketchbook_state.h"
#include "platform/paths.h"
#include "servers/server_list.h"
#include "signin/signin.h"
#include "support/course_server.h"
#include "support/memory_keychain.h"
#include "support/project_service.h"
#include "support/signin_service.h"
#include "support/tempdir.h"

using namespace kelm;
using namespace std::chrono_literals;

namespace {

std::filesystem::path write_old_sheet(const std::string& room, const std::string& text) {
  auto p = *paths::app_data_dir() / "easels" / ("production--ana--" + room + ".excalidraw");
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
  struct timespec when = {std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() - 1h), 0};
  const struct timespec times[2] = {when, when};
  ::utimensat(AT_FDCWD, p.c_str(), times, 0);
  return p;
}

struct Home {
  TempDir dir;
  Home() { ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1); }
};

void BM_PendingOver2000Sheets(benchmark::State& state) {
  Home home;
  SyncedMap synced;
  for (int i = 0; i < 2000; ++i) {
    std::string room = "course-" + std::to_string(i % 200) + "--idea-b-20250131-" + std::to_string(1000 + i);
    auto p = write_old_sheet(room, "{\"elements\":[]}");
    struct stat st {};
    ::stat(p.c_str(), &st);
    if (i % 2 == 0) synced[p.filename().string()] = {static_cast<std::uint64_t>(st.st_mtim.tv_sec), 15};
  }
  std::ofstream(*synced_path(), std::ios::binary) << synced_text(synced);
  Studio studio;
  Auth auth(std::make_shared<MemoryKeychain>());
  auth.tokens.with([](auto& t) {
    t["production"] = {SignInService::jwt_for("ana", 1), std::chrono::steady_clock::now() + 1h};
  });
  std::size_t due = 0;
  for (auto _ : state) {
    auto r = rt::block_on<Result<std::vector<PendingSheet>>>(
        [&] { return sketchbook_pending(studio, auth, builtin_environment(), SketchbookClocks{}); });
    due = r ? r->size() : 0;
  }
  if (due != 1000) state.SkipWithError(("expected 1000 due sheets, got " + std::to_string(due)).c_str());
}
BENCHMARK(BM_PendingOver2000Sheets)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

void BM_Push10MiBSheet(benchmark::State& state) {
  if (!CourseServer::available()) return state.SkipWithError("needs tests/netns-run.sh");
  Home home;
  ProjectDouble d;
  auto keychain = std::make_shared<MemoryKeychain>();
  keychain->items["refresh-production"] = d.signin.issue_refresh("ana");
  Studio studio;
  Auth auth(keychain);
  // A scene as the Easel writes it: JSON whose quotes are escaped again inside the request body.
  std::string scene = "{\"type\":\"excalidraw\",\"elements\":[";
  while (scene.size() < 10 * 1024 * 1024)
    scene += R"({"type":"line","x":120.5,"y":88.25,"points":[[0,0],[4.5,9.75]]},)";
  scene += "{}]}";
  write_old_sheet("design-101", scene);
  const std::string picture(512 * 1024, 'A');  // the sheet's JPEG as base64
  for (auto _ : state) {
    auto r = rt::block_on<Result<SketchbookStatus>>([&] {
      return push_sketchbook(studio, auth, double_environment("production"), "design-101", picture, SketchbookClocks{});
    });
    if (!r) return state.SkipWithError(r.error().c_str());
    state.PauseTiming();
    d.projects.reset();  // the double keeps every body it was sent
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (scene.size() + picture.size())));
}
BENCHMARK(BM_Push10MiBSheet)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
