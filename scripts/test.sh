#!/usr/bin/env bash
# Builds everything and runs every test: front-end unit tests, C++ unit, network, keyring and GUI tests.
# Usage: scripts/test.sh            (as root on a fresh Debian 12 machine; installs what it needs)
set -euo pipefail
cd "$(dirname "$0")/.."
# The cores this run may use (taskset or a container may give it fewer than the machine has).
jobs=$(nproc)

# Each phase's time, printed before the closing line.
phases=()
phase_start=$(date +%s)
phase_done() {
  local now
  now=$(date +%s)
  phases+=("$(printf '%-12s %4d s' "$1" $((now - phase_start)))")
  phase_start=$now
}

scripts/install-deps.sh
phase_done install
scripts/build-web.sh
phase_done "web build"
(cd web && npm run lint)
phase_done lint

# The layers and the programs are built in batches (unity builds) and the test programs without optimisation: a cold
# build then takes a fraction of the time (see KELM_UNITY_BUILD and kelm_test_program_flags). No debug information: no
# test reads it, and it costs compile time and most of the disk. The unit tests are built and run once, in the
# sanitizer build below; this build has the studio and everything that runs against it (network, keyring, D-Bus and
# GUI tests). The benchmarks are built by scripts/bench.sh. The layer order of src/ is checked by the build itself.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO='-O2 -DNDEBUG' \
  -DKELM_SHARED_LAYERS=ON -DKELM_UNITY_BUILD=ON -DKELM_UNIT_TESTS=OFF -DKELM_BENCH=OFF >/dev/null
cmake --build build -j "$jobs"
phase_done "C++ build"

web_passed=0; web_failed=0
if [ -f web/package.json ]; then
  set +e
  # Worker threads rather than processes take less CPU time for the same files; and Vitest leaves one core free by
  # default, while here nothing else runs beside it.
  (cd web && NO_COLOR=1 npx vitest run --pool=threads --maxWorkers="$jobs") 2>&1 | sed 's/\x1b\[[0-9;]*m//g' | tee build/vitest.log
  web_rc=${PIPESTATUS[0]}
  set -e
  # Vitest's summary line: "Tests  4155 passed (4155)", or "Tests  1 failed | 4154 passed (4155)".
  web_passed=$(grep -E '^ *Tests ' build/vitest.log | grep -Eo '[0-9]+ passed' | grep -Eo '[0-9]+' | tail -1 || true)
  web_failed=$(grep -E '^ *Tests ' build/vitest.log | grep -Eo '[0-9]+ failed' | grep -Eo '[0-9]+' | tail -1 || true)
  web_passed=${web_passed:-0}; web_failed=${web_failed:-0}
  [ "$web_rc" = 0 ] || [ "$web_failed" != 0 ] || web_failed=1
fi
phase_done Vitest

# Reads "N tests failed out of M" from a CTest log: sets <prefix>_total and <prefix>_failed.
ctest_counts() {
  local log=$1 prefix=$2 rc=$3 total failed
  total=$(grep -Eo 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | grep -Eo '[0-9]+$' | tail -1 || true)
  failed=$(grep -Eo '[0-9]+ tests failed out of' "$log" | grep -Eo '^[0-9]+' | tail -1 || true)
  total=${total:-0}; failed=${failed:-0}
  [ "$rc" = 0 ] || [ "$failed" != 0 ] || failed=1
  printf -v "${prefix}_total" '%s' "$total"
  printf -v "${prefix}_failed" '%s' "$failed"
}

set +e
# The GUI tests spend about half their time waiting on the studio's own timers and pages, so twice as many run as
# there are cores, up to eight at once.
ctest_jobs=$((jobs * 2 < 8 ? jobs * 2 : (jobs > 8 ? jobs : 8)))
(cd build && ctest -j "$ctest_jobs" --output-on-failure --timeout 900) 2>&1 | tee build/ctest.log
ctest_rc=${PIPESTATUS[0]}
set -e
ctest_counts build/ctest.log c "$ctest_rc"
phase_done CTest

# The unit tests under the address and undefined-behaviour sanitizers. Line tables only (-g1): enough for the
# sanitizers' reports to name files and lines, at less compile time than -g.
# Without precompiled headers: the sanitizers then see each source as it includes its headers itself (with them, Asio's
# coroutine-frame allocator was taken as allocating with one function and freeing with another).
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DKELM_SANITIZE=ON \
  -DKELM_SHARED_LAYERS=ON -DKELM_UNITY_BUILD=ON -DKELM_GUI=OFF -DKELM_BENCH=OFF \
  -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON >/dev/null
cmake --build build-asan -j "$jobs" --target kelm_unit_tests
set +e
(cd build-asan && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest -j "$jobs" -L unit --output-on-failure --timeout 900) 2>&1 | tail -n 60 | tee build/asan.log
asan_rc=${PIPESTATUS[0]}
set -e
ctest_counts build/asan.log u "$asan_rc"
phase_done sanitizers

# Fuzz the descriptor reader and the URL parser for a bounded time.
fuzz_failed=0
scripts/fuzz.sh 20 || fuzz_failed=1
phase_done fuzz

printf '%s\n' "${phases[@]}"
passed=$((c_total - c_failed + u_total - u_failed + web_passed))
failed=$((c_failed + u_failed + web_failed + fuzz_failed))
echo "${passed} passed, ${failed} failed"
[ "$failed" = 0 ]
