#!/usr/bin/env bash
# Builds everything and runs every test: front-end unit tests, C++ unit, network, keyring and GUI tests.
# Usage: scripts/test.sh            (as root on a fresh Debian 12 machine; installs what it needs)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)

scripts/install-deps.sh
scripts/build-web.sh
(cd web && npm run lint)

# Includes in src/ follow the layer order; a breach counts as a failed test.
layers_failed=0
scripts/check-layers.sh || layers_failed=1

# No debug information: no test reads it, and it costs compile time and most of the disk. These are the flags
# developers build with, so a shared compiler cache serves both.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO='-O2 -DNDEBUG' \
  -DKELM_SHARED_LAYERS=ON >/dev/null
cmake --build build -j "$jobs"

web_passed=0; web_failed=0
if [ -f web/package.json ]; then
  set +e
  # Worker threads rather than processes take less CPU time for the same files; and Vitest leaves one core free by
  # default, while here nothing else runs beside it.
  (cd web && NO_COLOR=1 npx vitest run --pool=threads --maxWorkers="$jobs") 2>&1 | sed 's/\x1b\[[0-9;]*m//g' | tee build/vitest.log
  web_rc=${PIPESTATUS[0]}
  set -e
  web_passed=$(grep -Eo 'Tests +[0-9]+ passed' build/vitest.log | grep -Eo '[0-9]+' | tail -1 || true)
  web_failed=$(grep -Eo '[0-9]+ failed' build/vitest.log | grep -Eo '[0-9]+' | tail -1 || true)
  web_passed=${web_passed:-0}; web_failed=${web_failed:-0}
  [ "$web_rc" = 0 ] || [ "$web_failed" != 0 ] || web_failed=1
fi

set +e
(cd build && ctest -j "$jobs" --output-on-failure --timeout 900) 2>&1 | tee build/ctest.log
ctest_rc=${PIPESTATUS[0]}
set -e
c_total=$(grep -Eo 'tests passed, [0-9]+ tests failed out of [0-9]+' build/ctest.log | grep -Eo '[0-9]+$' | tail -1 || true)
c_failed=$(grep -Eo '[0-9]+ tests failed out of' build/ctest.log | grep -Eo '^[0-9]+' | tail -1 || true)
c_total=${c_total:-0}; c_failed=${c_failed:-0}
[ "$ctest_rc" = 0 ] || [ "$c_failed" != 0 ] || c_failed=1

# The unit tests again under the address and undefined-behaviour sanitizers.
asan_failed=0
# Line tables only (-g1): enough for the sanitizers' reports to name files and lines, at less compile time than -g.
# Without precompiled headers: the sanitizers then see each source as it includes its headers itself (with them, Asio's
# coroutine-frame allocator was taken as allocating with one function and freeing with another).
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DKELM_SANITIZE=ON \
  -DKELM_SHARED_LAYERS=ON -DKELM_GUI=OFF -DKELM_BENCH=OFF -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON >/dev/null
# Only the unit tests run here, so only they are built (the network, keyring and D-Bus tests run in build/).
unit_targets=$(find tests -name '*_test.cpp' -not -path '*/support/*' -printf '%f\n' | sed 's/\.cpp$//' |
  grep -Ev '^(net|gui|keyring|dbus)_')
# shellcheck disable=SC2086
cmake --build build-asan -j "$jobs" --target $unit_targets
(cd build-asan && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest -j "$jobs" -L unit --output-on-failure --timeout 900) 2>&1 | tail -n 40 | tee build/asan.log
grep -q "100% tests passed" build/asan.log || asan_failed=1

# Fuzz the descriptor reader and the URL parser for a bounded time.
fuzz_failed=0
scripts/fuzz.sh 20 || fuzz_failed=1

passed=$((c_total - c_failed + web_passed))
failed=$((c_failed + web_failed + fuzz_failed + asan_failed + layers_failed))
echo "${passed} passed, ${failed} failed"
[ "$failed" = 0 ]
