// easel_save and easel_load of 10 MiB and 60 MiB scenes: time per call and the memory a call holds beyond
// its input, counted by a global allocator hook (peak bytes above the level before the call).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <new>

#include "coursework/easel_store.h"
#include "coursework/ideas_store.h"
#include "coursework/coursework_names.h"
#include "core/studio.h"
#include "stores/store_kit.h"

// The counting hooks pair malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
// Measures time and extra memory for saving and loading large scenes, both by direct calls and
// through the command table. The replaced operator new and delete keep a running total of live
// heap bytes and its highest value, shared by all threads. peak_above resets that highest value,
// runs one call and reports the rise. main must point the data folder at a temporary home and
// register the Studio before the benchmarks run.
std::atomic<long long> live_bytes{0};
std::atomic<long long> peak_bytes{0};

void note_alloc(void* p) {
  if (!p) return;
  // fetch_add returns the total before the addition, so the block's size is added again to get the
  // new one: 100 live bytes and a 24-byte block give 124.
  long long now = live_bytes.fetch_add(static_cast<long long>(malloc_usable_size(p))) +
                  static_cast<long long>(malloc_usable_size(p));
  long long peak = peak_bytes.load();
  // A failed exchange reloads peak, so the loop ends once this thread's total is stored or another
  // thread has stored one at least as high.
  while (now > peak && !peak_bytes.compare_exchange_weak(peak, now)) {
  }
}
void note_free(void* p) {
  // Must run before free, because the usable size can only be asked of a block that is still
  // allocated. It is the same measure note_alloc added, so the total balances.
  if (p) live_bytes.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
}
}  // namespace

void* operator new(std::size_t n) {
  // operator new may not return null for a size of zero, while malloc(0) may, so one byte is asked
  // for instead.
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  note_alloc(p);
  return p;
}
void operator delete(void* p) noexcept {
  note_free(p);
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  note_free(p);
  std::free(p);
}

using namespace kelm;

namespace {

const StoreSources kSources{.environment = [](Studio&) { return std::string("production"); },
                            .signed_in_user = {},
                            .now = system_wall_clock};

constexpr std::size_t kMiB = 1 << 20;

std::string scene_of(std::size_t bytes) {
  std::string s = R"({"type":"excalidraw","version":2,"files":{"f":{"dataURL":"data:image/png;base64,)";
  // Leaves room for the four closing characters, so the scene is exactly the asked size: for 10
  // MiB, 10485756 bytes here plus 4 makes 10485760.
  s.resize(bytes - 4, 'A');
  s += "\"}}}";
  return s;
}

// Peak bytes held above the level at the start of `f`, in MiB.
template <class F>
double peak_above(F&& f) {
  long long base = live_bytes.load();
  // Starting the peak at the current level drops earlier, higher peaks. With 70 MiB live and a top
  // of 130 MiB during f, the result is 60. The counters are global, so calls must not overlap.
  peak_bytes.store(base);
  f();
  return static_cast<double>(peak_bytes.load() - base) / kMiB;
}

Answer run(const Commands& table, Call call) {
  std::promise<Answer> p;
  auto got = p.get_future();
  call.respond = std::make_shared<Responder>([&p](Answer a) { p.set_value(std::move(a)); });
  table.dispatch(std::move(call));
  // Waiting here keeps the blocking job inside the caller's measured window and keeps the promise
  // alive until it is answered.
  return got.get();
}

void BM_easel_save_core(benchmark::State& state) {
  const std::string scene = scene_of(static_cast<std::size_t>(state.range(0)) * kMiB);
  double peak = 0;
  for (auto _ : state)
    peak = std::max(peak, peak_above([&] { (void)easel_save(live_store_scope("production"), "ana", "bench", scene); }));
  state.counters["held_MiB"] = peak;
  state.counters["scene_MiB"] = static_cast<double>(state.range(0));
}

void BM_easel_load_core(benchmark::State& state) {
  (void)easel_save(live_store_scope("production"), "ana", "bench", scene_of(static_cast<std::size_t>(state.range(0)) * kMiB));
  double peak = 0;
  for (auto _ : state)
    peak = std::max(peak, peak_above([&] { benchmark::DoNotOptimize(easel_load(live_store_scope("production"), "ana", "bench")); }));
  state.counters["held_MiB"] = peak;
}

// Through the command table: the page's argument object is made before the count starts (it is the input); the
// count covers reading the arguments, the blocking job and the answer.
void BM_easel_save_command(benchmark::State& state) {
  Commands table;
  register_account_commands(table, kSources);
  const std::string scene = scene_of(static_cast<std::size_t>(state.range(0)) * kMiB);
  double peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Call call;
    call.cmd = "easel_save";
    // Copies the scene into the payload while the clock is stopped; the copy is already live when
    // peak_above takes its base, so it is not counted.
    call.payload = Json{{"user", "ana"}, {"room", "bench"}, {"json", scene}};
    state.ResumeTiming();
    peak = std::max(peak, peak_above([&] { (void)run(table, std::move(call)); }));
  }
  state.counters["held_MiB"] = peak;
}

void BM_easel_load_command(benchmark::State& state) {
  Commands table;
  register_account_commands(table, kSources);
  (void)easel_save(live_store_scope("production"), "ana", "bench", scene_of(static_cast<std::size_t>(state.range(0)) * kMiB));
  double peak = 0;
  for (auto _ : state) {
    Call call;
    call.cmd = "easel_load";
    call.payload = Json{{"user", "ana"}, {"room", "bench"}};
    // The answer lives until the end of this statement, so the returned scene is part of the peak.
    peak = std::max(peak, peak_above([&] { benchmark::DoNotOptimize(run(table, std::move(call))); }));
  }
  state.counters["held_MiB"] = peak;
}

// An ideas file: the largest one accepted (64 KiB), and a 5 MiB one, which is refused before any file work.
void BM_ideas_save(benchmark::State& state) {
  const std::size_t bytes = static_cast<std::size_t>(state.range(0));
  std::string text = R"({"ideas":")";
  text.resize(bytes - 3, 'i');
  text += "\"}";
  bool saved = false;
  for (auto _ : state) saved = ideas_save(live_store_scope("production"), "ana", "bench", text).has_value();
  state.counters["saved"] = saved ? 1 : 0;
  state.counters["KiB"] = static_cast<double>(bytes) / 1024;
}

}  // namespace

BENCHMARK(BM_ideas_save)->Arg(65536)->Arg(5 << 20)->Unit(benchmark::kMicrosecond);
// A fixed iteration count replaces the library's own search for one, so the 60 MiB case makes five
// saves, not an open-ended number.
BENCHMARK(BM_easel_save_core)->Arg(10)->Arg(60)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_easel_load_core)->Arg(10)->Arg(60)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_easel_save_command)->Arg(10)->Arg(60)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_easel_load_command)->Arg(10)->Arg(60)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "kelm-bench-XXXXXX").string();
  std::filesystem::path home = mkdtemp(tmpl.data());
  ::setenv("XDG_DATA_HOME", home.c_str(), 1);
  states().manage(std::make_shared<Studio>());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  // Linux gives ru_maxrss in KiB, hence the division by 1024. It covers the whole process,
  // including the building of the input scenes.
  std::printf("process peak RSS: %.1f MiB\n", static_cast<double>(ru.ru_maxrss) / 1024.0);
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
}
