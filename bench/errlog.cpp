// Error-log throughput: appends with a typical message, and the redaction rules on plain and adversarial text.
#include "core/errlog/errlog.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Times two parts of the error log: making and appending an entry, and redacting text of a given
// size. The append run writes to a folder named after the process id; the redaction runs work in
// memory on text built before the loop.
const std::string kMessage =
    "TypeError: Cannot read properties of undefined (reading 'rooms') at loadRoom "
    "(kelmapp://localhost/assets/room-3f9a2c.js:1:20417) while opening https://kelmhub.in/v1/rooms/a7?x=1 for "
    "/home/asha/Documents, token=Zx81kQ and asha.k@school.ac.in; request id 7d1e5c2a9b4f4e0c8a1b3d5f7e9c1a2b end";

std::string plain_text(std::size_t bytes) {
  std::string s;
  while (s.size() < bytes) s += "The studio opened the lesson room and drew the board again after a short pause. ";
  return s;
}

std::string adversarial_text(std::size_t bytes) {
  const char* units[] = {"eyJ-", "http://", "a@b", "a:/", "?a", "a-1-", "key ", "bearer ", "/home/"};
  std::string s;
  // Whole fragments are added until the size is reached, so the text can run slightly over. One
  // round of the nine is 40 bytes: for 65536, 1638 rounds give 65520 and four more fragments end
  // at 65537.
  for (std::size_t i = 0; s.size() < bytes; ++i) s += units[i % std::size(units)];
  return s;
}

void BM_AppendEntry(benchmark::State& state) {
  auto dir = std::filesystem::temp_directory_path() / ("kelm-bench-" + std::to_string(::getpid()));
  for (auto _ : state) {
    auto e = kelm::make_error_entry("page", kMessage, "", "room:load", "0.5.10");
    benchmark::DoNotOptimize(kelm::append_error_entry(dir, e));
  }
  state.SetItemsProcessed(state.iterations());
  // The library may run this function several times while choosing an iteration count; removing
  // the folder lets each run start without the last one's entries.
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_AppendEntry);

void BM_RedactPlain(benchmark::State& state) {
  std::string text = plain_text(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(kelm::redact_text(text));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_RedactPlain)->Arg(64 << 10)->Arg(1 << 20);

void BM_RedactAdversarial(benchmark::State& state) {
  std::string text = adversarial_text(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(kelm::redact_text(text));
  // Uses the real length, not the argument, because the text may overshoot it.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_RedactAdversarial)->Arg(64 << 10)->Arg(1 << 20);

}  // namespace

BENCHMARK_MAIN();
