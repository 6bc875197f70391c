// The lists the screens read on every visit, at the sizes a busy person reaches: a room of 10,000 moments, a
// Trash of 10,000, an outbox of 1,000 items and 1,000 companion pages of one kind. The outbox and the pages
// are timed as the store's call alone and with the answer written out as the page receives it (argument 1).
// The caught lists answer with their text already written; they are timed as a screen meets them: the first
// visit with no index of the folder anywhere (0), the first visit after a start with the index in the cache
// folder (1), a visit with nothing changed since the last (2), and a visit just after one moment was saved (3).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/files.h"
#include "stores/caught_moments.h"
#include "stores/outbox.h"
#include "platform/ipc.h"
#include "stores/companion_pages.h"
#include "stores/record_folder.h"
#include "stores/store_kit.h"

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

// Most of the Trash is of one course; the rest is spread over five more.
std::string trash_room(int i) {
  return i % 4 != 0 ? "pd-101" : "room-" + std::to_string(i % 20);
}

struct Fixture {
  Fixture() {
    char tmpl[] = "/tmp/kelm-bench-XXXXXX";
    root = mkdtemp(tmpl);
    scope = StoreScope{root / "data", "production", root / "cache"};
    fs::path person = root / "data" / "caught" / "production" / "ana";
    for (int i = 0; i < 10000; ++i) {
      std::string text = moment_text(i, false);
      std::string id = text.substr(13, 19);
      put(person / "pd-101" / (id + ".json"), text);
      put(person / ".trash" / trash_room(i) / (id + ".json"), moment_text(i, true));
    }
    for (int i = 0; i < 1000; ++i) {
      char id[40];
      std::snprintf(id, sizeof id, "%08x-d9cb-469f-a165-%012d", i, i);
      put(root / "data" / "outbox" / "production" / "ana" / (std::string(id) + (i % 10 ? ".json" : ".sending")),
          outbox_text(id, i));
      std::string key = "pd-101--crit" + std::to_string(i);
      put(root / "data" / "qovi" / "production" / "ana" / "crits" / (key + ".json"), page_text(key, i));
    }
    // A person's folders are seldom changed in the seconds before a visit; their time stamps settle.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    caught_list_answer(scope, "ana", "pd-101");
    caught_trash_list_answer(scope, "ana");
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

// Changes one moment of the lists' folders between visits (argument 3).
using Change = void (*)(const StoreScope&, int);

template <class F>
void run_caught(benchmark::State& state, F call, Change change) {
  const long visit = state.range(0);
  StoreScope scope = fixture().scope;
  if (visit == 0) scope.cache.reset();
  std::size_t bytes = 0;
  int saved = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (visit <= 1) forget_folder_indexes();
    if (visit == 3) change(scope, saved++);
    state.ResumeTiming();
    OrderedJson answer = call(scope);
    bytes = raw_json_text(answer).size();
    benchmark::DoNotOptimize(answer);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void caught_list_10k(benchmark::State& state) {
  run_caught(
      state, [](const StoreScope& s) { return caught_list_answer(s, "ana", "pd-101"); },
      [](const StoreScope& s, int n) {
        // One moment of the room saved again, as a screen does when its words change.
        std::string text = moment_text(n % 10000, false);
        (void)caught_save(s, "ana", "pd-101", text.substr(13, 19), text, std::nullopt);
      });
}
void caught_trash_list_10k(benchmark::State& state) {
  run_caught(
      state, [](const StoreScope& s) { return caught_trash_list_answer(s, "ana"); },
      [](const StoreScope& s, int n) {
        // A moment of the largest Trash room replaced, as a move into the Trash writes it.
        int i = 1 + 4 * (n % 2500);
        std::string text = moment_text(i, true);
        (void)write_file_atomically(
            *s.app_data / "caught" / "production" / "ana" / ".trash" / trash_room(i) / (text.substr(13, 19) + ".json"),
            text);
      });
}
void outbox_list_1k(benchmark::State& state) {
  run(state, [](const StoreScope& s) { return outbox_list(s, "ana"); });
}
void qovi_items_1k(benchmark::State& state) {
  run(state, [](const StoreScope& s) { return *qovi_items(s, "ana", "crit"); });
}

BENCHMARK(caught_list_10k)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(caught_trash_list_10k)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
// Argument 0: the store's call; 1: the call and the answer's JSON text.
BENCHMARK(outbox_list_1k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(qovi_items_1k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  fixture();  // the stores are written once, before any timing
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
