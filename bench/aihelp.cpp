// aihelp_read on a full store: 4,000 facts, 400 drafts and 200 maps, just under the 512 KiB cap.
#include "stores/ai_help.h"

#include <benchmark/benchmark.h>

#include <filesystem>

using namespace kelm;
namespace fs = std::filesystem;

namespace {

// Fills a help store once in a fresh temporary folder, then times aihelp_read on that folder over
// and over. Building and writing the store happen before the timed loop, so only reading counts.
// The size of the written file is reported beside the time, and the folder is removed at the end.
constexpr double kNow = 1767225600000.0;

fs::path full_store() {
  std::string tmpl = (fs::temp_directory_path() / "kelm-bench-XXXXXX").string();
  fs::path dir = mkdtemp(tmpl.data());
  Json store = default_help_store();
  // Entries go in oldest first: "at" climbs from kNow - 4000 to kNow - 1, so none lies after the
  // clock handed to the read.
  for (int i = 0; i < 4000; ++i)
    store["events"].push_back(Json{
        {"at", kNow - 4000 + i}, {"course", "design-studio-101"}, {"kind", "ask"}, {"rung", "hint"}, {"stage", "U"}});
  for (int i = 0; i < 400; ++i) {
    std::vector<std::uint32_t> sketch;
    for (std::uint32_t k = 0; k < 40; ++k) sketch.push_back(1000000 + k * 7919);
    store["drafts"]["d" + std::to_string(i)] =
        Json{{"at", kNow - i}, {"course", "design-studio-101"}, {"sketch", sketch}, {"stage", "M"}, {"words", 240}};
  }
  for (int i = 0; i < 200; ++i)
    store["maps"]["design-studio-101--" + std::to_string(i)] = Json{
        {"at", kNow}, {"stages", {{"U", {{"at", kNow}, {"line", "asked for examples"}, {"out", false}, {"s", 1}}}}}};
  auto w = write_help_store(dir, store);
  // Without a written store the timings would mean nothing, so the process stops here.
  if (!w) std::abort();
  return dir;
}

void BM_aihelp_read_full_store(benchmark::State& state) {
  fs::path dir = full_store();
  state.counters["file_KiB"] = static_cast<double>(fs::file_size(dir / "store.json")) / 1024.0;
  for (auto _ : state) benchmark::DoNotOptimize(aihelp_read(HelpFolder{dir, kNow, {}}));
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace

BENCHMARK(BM_aihelp_read_full_store)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
