// The tool scheme's handler serving a small file from a package in memory, and unpacking a 5 MiB package.
#include <benchmark/benchmark.h>

#include "library/tool_scheme.h"
#include "platform/crypto.h"
#include "support/library_packages.h"

using namespace kelm;

namespace {

// Times two steps of a tool package: answering a request for one of its files, and hashing and
// reading a whole package from its bytes. The first puts a ready-made package into the window
// table under the same label that the request carries, so no package bytes are parsed there. The
// second builds its package once, outside the timed loop.
constexpr const char* kLabel = "tool-production-pkg-kit";

void BM_SchemeSmallFile(benchmark::State& state) {
  Packages packages;
  Studio studio;
  auto pkg = std::make_shared<ToolPackage>();
  pkg->csp = "default-src 'self'";
  pkg->files = {{"index.html", "<p>hi</p>"}, {"s.txt", "small"}};
  packages.windows.with([&](auto& w) { w[kLabel] = PackageWindow{"kit", "en", "|", pkg, false}; });
  SchemeContext ctx{packages, studio, nullptr, {}};
  std::size_t bytes = 0;
  for (auto _ : state) {
    package_protocol(ctx, SchemeRequest{kLabel, "GET", "/kit/s.txt", {}},
                     [&](SchemeResponse r) { bytes += r.body.size(); });
  }
  benchmark::DoNotOptimize(bytes);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SchemeSmallFile);

void BM_Read5MiBPackage(benchmark::State& state) {
  std::string blob(5 * 1024 * 1024, 'x');
  // A fixed formula gives the same varied bytes on every run: index 1 yields 324027 after the
  // shift, of which the low byte 187 is kept.
  for (std::size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<char>((i * 2654435761u) >> 13);
  std::string bytes =
      kelm::testing::package_of("default-src 'self'", {"ai"}, {{"index.html", "<p>hi</p>"}, {"blob.bin", blob}});
  for (auto _ : state) {
    auto digest = crypto::sha256(bytes);
    benchmark::DoNotOptimize(digest);
    auto pkg = read_package(bytes, "1.0.0");
    benchmark::DoNotOptimize(pkg);
  }
  // The rate counts the bytes of the finished package, not those of the blob inside it.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Read5MiBPackage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
