// room_export of a room with 50 sheets and 200 Desk pictures, and the page scan of the precedent lookup over a
// 1.5 MB page: time per call, and the scan's throughput.
#include "coursework/room_file.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "coursework/page_meta.h"
#include "platform/opener.h"

using namespace kelm;
namespace fs = std::filesystem;

namespace {

// Times the export of a room and the scan of a web page, both on made-up input. For the export a
// temporary home is filled with sheets, pictures and a shelf file whose names all carry the same
// person and room as the request, and write_room_file runs over it again and again. The opener
// that does nothing is installed meanwhile, so that no desktop program is started. The page scan
// works on one string in memory and needs no files.
struct QuietOpener : Opener {
  bool open_path(const fs::path&) override { return true; }
  void reveal(const fs::path&) override {}
};

void put(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// A scene of about 200 KB: 1,000 small elements.
std::string scene(int n) {
  std::string s = "{\"type\":\"excalidraw\",\"version\":2,\"elements\":[";
  for (int i = 0; i < 1000; ++i) {
    if (i) s += ",";
    // Both numbers go into the id, so ids differ within a scene and between scenes. Element 2 of
    // scene 3 becomes "e3-2" at x 2.500000 and y 1.000000 with seed 15838.
    s += "{\"id\":\"e" + std::to_string(n) + "-" + std::to_string(i) +
         "\",\"type\":\"rectangle\",\"x\":" + std::to_string(i * 1.25) + ",\"y\":" + std::to_string(i * 0.5) +
         ",\"width\":120.5,\"height\":80,\"angle\":0,\"strokeColor\":\"#1e1e1e\",\"seed\":" + std::to_string(i * 7919) +
         ",\"customData\":{\"by\":\"ana\",\"origin\":\"drawn\"}}";
  }
  return s + "]}";
}

void BM_RoomExport(benchmark::State& state) {
  char tmpl[] = "/tmp/kelm-bench-room-XXXXXX";
  fs::path home = ::mkdtemp(tmpl);
  ::setenv("HOME", home.c_str(), 1);
  ::unsetenv("XDG_DOCUMENTS_DIR");
  ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  QuietOpener quiet;
  // The opener is handed over as a pointer to a local, so it is set back to null before this
  // function returns.
  set_opener(&quiet);
  RoomFilePlaces places{home / "data", home / "cache"};
  put(home / "data" / "easels" / "production--ana--abc.excalidraw", scene(0));
  // The room's own sheet is number 0, and marks t1 to t49 bring the total to 50.
  for (int i = 1; i < 50; ++i)
    put(home / "data" / "easels" / ("production--ana--abc--mark-t" + std::to_string(i) + ".excalidraw"), scene(i));
  std::string jpeg(60000, '\x5a');
  for (int i = 0; i < 200; ++i) {
    std::string tool;
    // Writes the index in base 26 with the lowest digit first, always as three letters: 0 gives
    // "aaa", 27 gives "bba" and 199 gives "rha". Each of the 200 pictures thus has its own file
    // name.
    for (int k = i; tool.size() < 3; k /= 26) tool.push_back(static_cast<char>('a' + k % 26));
    put(home / "cache" / "snapshots" / "ana" / ("pane-production-abc-" + tool + ".jpg"), jpeg);
  }
  put(home / "data" / "shelves" / "production--ana--abc.json", "{\"items\":[]}");
  RoomFileRequest req{"production", "ana", "abc", "Form", std::nullopt};
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto path = write_room_file(places, req, std::chrono::system_clock::now());
    if (!path)
      state.SkipWithError(path.error().c_str());
    else
      bytes = fs::file_size(*path);
  }
  state.counters["room_file_bytes"] = static_cast<double>(bytes);
  set_opener(nullptr);
  fs::remove_all(home);
}
BENCHMARK(BM_RoomExport)->Unit(benchmark::kMillisecond);

// A page of about 1.5 MB: a head of meta tags and links, then a long body of paragraphs and links.
void BM_PageScan(benchmark::State& state) {
  std::string page = "<html><head><title>Shells &amp; vaults</title>";
  for (int i = 0; i < 40; ++i)
    page += "<meta name=\"x-" + std::to_string(i) + "\" content=\"value " + std::to_string(i) + "\">";
  // These tags have unquoted and single-quoted attributes, unlike the double-quoted ones above, so
  // the scan meets all three forms.
  page += "<meta name=citation_author content='A'><meta property='og:site_name' content='Site'></head><body>";
  // Whole paragraphs are added until the limit is reached, so the finished page, with its closing
  // link, is somewhat longer than kPageBodyLimit.
  while (page.size() < kPageBodyLimit)
    page += "<p class=\"para\">Some text about form, with a <a href=\"/x\" rel=\"nofollow\">link</a> in it.</p>\n";
  page += "<a rel=license href=https://creativecommons.org/licenses/by/4.0/>CC</a></body></html>";
  for (auto _ : state) benchmark::DoNotOptimize(read_page(page, "https://example.org/"));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(page.size()));
}
BENCHMARK(BM_PageScan)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
