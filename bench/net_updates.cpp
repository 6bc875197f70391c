// Updates against the loopback HTTPS double: one check_update (feed, signature rules, freshness record), and the
// install of a 100 MiB bundle (download, Minisign verification, write and the switch of "current"). Keys and
// signatures are made at run time. Run inside tests/netns-run.sh.
#include <benchmark/benchmark.h>

#include "platform/crypto.h"
#include "support/course_server.h"
#include "support/signing.h"
#include "support/tempdir.h"
#include "system/updates.h"

using namespace kelm;

namespace {

// Builds a complete signed update on the double and runs the updater's check and install against
// it. Feed is the shared setup: it signs the bundle and the freshness record with one fresh key,
// serves the feed, the record and the bundle under one host, and gives the updater the matching
// public key. The install benchmark first runs a check, because the update record it installs
// comes out of `pending`.
constexpr const char* kHost = "lessons.kelmtest.ac.in";
constexpr const char* kBundlePath = "/downloads/kelm-studio_0.5.11_linux-x86_64";

struct Feed {
  CourseServer server;
  SigningKey key;
  Updater updater;
  std::vector<std::string> sources{"https://" + std::string(kHost) + "/kelm-studio/latest.json"};

  explicit Feed(const std::string& bundle) {
    // The file name in this text is the last part of kBundlePath, and its version is repeated in
    // the feed and in the freshness record, so a version change has to touch all of them.
    std::string sig = key.sign(bundle, false, "timestamp:1\tfile:kelm-studio_0.5.11_linux-x86_64\thashed");
    OrderedJson platform = OrderedJson::object();
    platform["url"] = "https://" + std::string(kHost) + kBundlePath;
    platform["signature"] = crypto::base64_encode(sig);
    OrderedJson feed = OrderedJson::object();
    feed["version"] = "0.5.11";
    feed["platforms"]["linux-x86_64"] = platform;
    CourseServer::Answer a;
    a.body = feed.dump();
    server.answer(kHost, "/kelm-studio/latest.json", a);
    std::uint64_t now = unix_seconds_now();
    // The record was issued a minute ago and expires in a day (86400 seconds), so the present
    // moment stays well inside its span during a run.
    OrderedJson record = {{"format", "kelm-update-freshness/1"},
                          {"latest", "0.5.11"},
                          {"floor", "0.5.0"},
                          {"issued", now - 60},
                          {"expires", now + 86400}};
    // The payload is serialised once, and the very same bytes are signed and encoded. A signature
    // covers bytes, so a second, differently spaced dump would not match it.
    std::string payload = record.dump();
    OrderedJson envelope = {{"format", "kelm-update-freshness/1"},
                            {"payload", crypto::base64_encode(payload)},
                            {"signature", crypto::base64_encode(key.sign(payload))}};
    a.body = envelope.dump();
    server.answer(kHost, "/kelm-studio/freshness.json", a);
    a.body = bundle;
    a.content_type = "application/octet-stream";
    server.answer(kHost, kBundlePath, a);
    // The running version is one step below the 0.5.11 on offer and above the record's floor of
    // 0.5.0. `endpoints` can stay empty because the benchmarks pass `sources` to check_update
    // themselves.
    updater.settings = {
        .endpoints = {}, .pubkey = crypto::base64_encode(key.public_key_file()), .current_version = "0.5.10"};
    updater.feed_client = &http::build_descriptor_client();
    updater.download_client = &build_download_client();
  }
};

void BM_CheckUpdate(benchmark::State& state) {
  if (!CourseServer::available()) return state.SkipWithError("needs tests/netns-run.sh");
  Feed feed("a small bundle");
  Pending pending;
  for (auto _ : state) {
    auto r = check_update(feed.sources, feed.updater, trusted_update_keys(feed.updater.settings), pending,
                          unix_seconds_now());
    // A null result without an error means that no update was offered. That counts as a failure
    // here, as the loop is meant to time a check that finds one.
    if (!r || r->is_null()) return state.SkipWithError(r ? "no offer" : r.error().c_str());
  }
}
BENCHMARK(BM_CheckUpdate)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(7)->ReportAggregatesOnly(true);

void BM_Install100MiBBundle(benchmark::State& state) {
  if (!CourseServer::available()) return state.SkipWithError("needs tests/netns-run.sh");
  std::string bundle(100u << 20, '\0');
  for (std::size_t i = 0; i < bundle.size(); ++i) bundle[i] = static_cast<char>((i * 2654435761u) >> 13);
  Feed feed(bundle);
  TempDir folder;
  // The install goes into a temporary folder, which has to be set before download_and_install is
  // called.
  feed.updater.install_folder = folder.path();
  Pending pending;
  auto offer =
      check_update(feed.sources, feed.updater, trusted_update_keys(feed.updater.settings), pending, unix_seconds_now());
  // A check can succeed and still offer nothing, so `pending` is tested too before it is
  // dereferenced.
  if (!offer || !pending.update.get()) return state.SkipWithError("the offer was not accepted");
  UpdateRecord update = *pending.update.get();
  for (auto _ : state) {
    auto r = download_and_install(update, feed.updater);
    if (!r) return state.SkipWithError(r.error().c_str());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bundle.size()));
}
// With one iteration per repetition, each of the five installs gets its own Feed and an empty
// folder, so none of them writes over an earlier install. Making and signing the bundle stays
// outside the timed loop.
BENCHMARK(BM_Install100MiBBundle)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
