// The lists the screens read on every visit, at the sizes a busy person reaches: a room of 10,000 moments, a
// Trash of 10,000, an outbox of 1,000 items and 1,000 companion pages of one kind. Each is timed as the
// store's call alone and with the answer written out as the page receives it (argument 1).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "caught.h"
#include "outbox.h"
#include "platform/ipc.h"
#include "qovi.h"

namespace fs = std::filesystem;
using namespace kelm;

namespace {

void put(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// A caught lesson moment as the dock writes it: about 1 KiB with captions, words, pins and a come-back date.
std::string moment_text(int i, bool trashed) {
  char id[32];
  std::snprintf(id, sizeof id, "m%013d-%04d", 1719000000 + i, i % 10000);
  std::string s = "{\"v\":1,\"id\":\"" + std::string(id) + "\",\"at\":" + std::to_string(1719000000000LL + i * 1000LL) +
                  ",\"course\":\"pd-101\",\"courseTitle\":\"Product design studio\",\"origin\":\"lesson\","
                  "\"place\":{\"tool\":\"lessons\",\"title\":\"Week 4: joints and fixings\","
                  "\"url\":\"https://lessons.kelm.example/pd-101/4\",\"t\":" +
                  std::to_string(i % 3600) +
                  ".5},\"captions\":[[120.5,\"So the dowel takes the shear load here\"],[124,\"and the glue "
                  "only holds it in place\"],[128.25,\"which is why we pre-drill both halves together\"]],"
                  "\"captionsLang\":\"en\",\"words\":\"Try a test joint in pine before the oak; measure the "
                  "drill depth twice and mark the bit with tape.\",\"kind\":\"try\",\"pins\":[{\"x\":0.25,\"y\":0.4,"
                  "\"text\":\"the shoulder\"},{\"x\":0.61,\"y\":0.72,\"text\":\"glue line\"}],\"guess\":null,"
                  "\"kept\":{\"at\":1719000500000,\"back\":\"2025-03-14\",\"pack\":true}";
  if (trashed) s += ",\"trashed\":" + std::to_string(1719100000000LL + i) + ".0";
  return s + "}";
}

std::string outbox_text(const std::string& id, int i) {
  return "{\"id\":\"" + id +
         "\",\"to\":\"teacher\",\"toLabel\":\"Ms Rao\",\"text\":\"Could you look at my joint test "
         "before Friday? I have put the photos in the crit room.\",\"about\":\"Week 4\",\"at\":" +
         std::to_string(1719000000000LL + i) + ",\"due\":" + std::to_string(1719000007000LL + i) +
         ",\"body\":{\"course\":\"pd-101\",\"text\":\"Could you look at my joint test before Friday?\"},\"tries\":0}";
}

std::string page_text(const std::string& key, int i) {
  return "{\"v\":1,\"key\":\"" + key + "\",\"course\":\"pd-101\",\"crit\":\"c" + std::to_string(i) +
         "\",\"before\":{\"aim\":\"Show the joint family and why the dowel wins\",\"ask\":[\"Is the shoulder too "
         "deep?\",\"Would a loose tenon be kinder?\"]},\"after\":{\"heard\":[\"Try the loose tenon\",\"Show the "
         "failure photos first\"],\"next\":\"Cut three test joints\"},\"savedAt\":" +
         std::to_string(1719000000000LL + i) + "}";
}

struct Fixture {
  Fixture() {
    char tmpl[] = "/tmp/kelm-bench-XXXXXX";
    root = mkdtemp(tmpl);
    scope = StoreScope{root / "data", "production"};
    fs::path person = root / "data" / "caught" / "production" / "ana";
    for (int i = 0; i < 10000; ++i) {
      std::string text = moment_text(i, false);
      std::string id = text.substr(13, 19);
      put(person / "pd-101" / (id + ".json"), text);
      put(person / ".trash" / ("room-" + std::to_string(i % 20)) / (id + ".json"), moment_text(i, true));
    }
    for (int i = 0; i < 1000; ++i) {
      char id[40];
      std::snprintf(id, sizeof id, "%08x-d9cb-469f-a165-%012d", i, i);
      put(root / "data" / "outbox" / "production" / "ana" / (std::string(id) + (i % 10 ? ".json" : ".sending")),
          outbox_text(id, i));
      std::string key = "pd-101--crit" + std::to_string(i);
      put(root / "data" / "qovi" / "production" / "ana" / "crits" / (key + ".json"), page_text(key, i));
    }
  }
  ~Fixture() { fs::remove_all(root); }
  fs::path root;
  StoreScope scope;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

template <class F>
void run(benchmark::State& state, F call) {
  bool write_out = state.range(0) != 0;
  std::size_t items = 0;
  const StoreScope& scope = fixture().scope;
  for (auto _ : state) {
    Json answer = call(scope);
    items = answer.size();
    if (write_out) benchmark::DoNotOptimize(answer.dump());
    benchmark::DoNotOptimize(answer);
    // Freeing the answer is the page channel's work after it has sent the text; it is not timed here.
    state.PauseTiming();
    answer = Json();
    state.ResumeTiming();
  }
  state.counters["items"] = static_cast<double>(items);
}

// The caught lists answer with their text already written: argument 0 times the command's answer value,
// 1 adds the text handed to the web view.
template <class F>
void run_raw(benchmark::State& state, F call) {
  bool write_out = state.range(0) != 0;
  std::size_t bytes = 0;
  const StoreScope& scope = fixture().scope;
  for (auto _ : state) {
    OrderedJson answer = call(scope);
    if (write_out) {
      // The reply hands the raw text to the web view as it is.
      std::string_view text = raw_json_text(answer);
      bytes = text.size();
      benchmark::DoNotOptimize(text);
    }
    benchmark::DoNotOptimize(answer);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void caught_list_10k(benchmark::State& state) {
  run_raw(state, [](const StoreScope& s) { return caught_list_answer(s, "ana", "pd-101"); });
}
void caught_trash_list_10k(benchmark::State& state) {
  run_raw(state, [](const StoreScope& s) { return caught_trash_list_answer(s, "ana"); });
}
void outbox_list_1k(benchmark::State& state) {
  run(state, [](const StoreScope& s) { return outbox_list(s, "ana"); });
}
void qovi_items_1k(benchmark::State& state) {
  run(state, [](const StoreScope& s) { return *qovi_items(s, "ana", "crit"); });
}

// Argument 0: the store's call; 1: the call and the answer's JSON text.
BENCHMARK(caught_list_10k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(caught_trash_list_10k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(outbox_list_1k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(qovi_items_1k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  fixture();  // the stores are written once, before any timing
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
