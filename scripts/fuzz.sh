#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined-behaviour sanitizers) and runs each for a
# bounded time. Usage: scripts/fuzz.sh [seconds per target, default 25]
set -euo pipefail
cd "$(dirname "$0")/.."
secs=${1:-25}
out=build-fuzz
mkdir -p "$out"
flags=(-std=c++2b -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -Ifuzz/compat -Isrc
  -DASIO_STANDALONE $(pkg-config --cflags glib-2.0))
libs=($(pkg-config --libs icu-uc libsodium glib-2.0))
common=(src/platform/text.cpp src/platform/url.cpp src/platform/json_strict.cpp src/platform/crypto.cpp src/platform/minisign.cpp)
clang++ "${flags[@]}" fuzz/url_fuzz.cpp "${common[@]}" "${libs[@]}" -o "$out/url_fuzz"
clang++ "${flags[@]}" fuzz/descriptor_fuzz.cpp src/servers/descriptor.cpp "${common[@]}" "${libs[@]}" -o "$out/descriptor_fuzz"
for t in url_fuzz descriptor_fuzz; do
  mkdir -p "$out/corpus-$t"
  echo "== $t (${secs}s)"
  "$out/$t" -max_total_time="$secs" -max_len=4096 -print_final_stats=1 "$out/corpus-$t" fuzz/seeds/"${t%_fuzz}" \
    2>&1 | grep -E 'stat::number_of_executed_units|ERROR|SUMMARY|Done' || true
  test "${PIPESTATUS[0]}" -eq 0
done
