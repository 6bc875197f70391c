#!/usr/bin/env bash
# Builds the benchmark programs (bench/<name>.cpp gives bench_<name>), runs each and prints one table of every
# figure they report: benchmark, figure, unit, tab-separated, one row per figure (aligned when printed to a terminal).
# Usage: scripts/bench.sh [pattern]   runs the programs whose name matches the extended regex, e.g. 'errlog|servers'
#   BUILD_DIR (default build) is the build tree; progress, errors and the output of a failed program go to stderr.
# Google Benchmark programs report their real and CPU times, counters and rates. Other lines a program prints are
# read as figures too: preferably `figure: <name> <value> <unit>`, else `<what>: <value> <unit>[, <value> <unit>...]`.
# To compare two runs side by side (benchmark, figure before, unit, figure after), save each table and join them:
#   scripts/bench.sh errlog > before.tsv; (change, rebuild) scripts/bench.sh errlog > after.tsv
#   join -t $'\t' <(sort before.tsv) <(cut -f1,2 after.tsv | sort) | column -t -s $'\t'
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${BUILD_DIR:-build}
pattern=${1:-.}

names=()
for src in bench/*.cpp; do
  name=$(basename "$src" .cpp)
  [[ $name =~ $pattern ]] && names+=("$name")
done
# Front-end benchmarks: web/bench/<name>.bench.ts gives web_<name>, run under Vitest, printing `figure:` lines.
web_names=()
for src in web/bench/*.bench.ts; do
  [ -e "$src" ] || continue
  name=web_$(basename "$src" .bench.ts)
  [[ $name =~ $pattern ]] && web_names+=("$name")
done
((${#names[@]} + ${#web_names[@]})) || { echo "no benchmark matches '$pattern'" >&2; exit 2; }

if ((${#names[@]})); then
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELM_BENCH=ON >&2
  elif ! grep -q '^KELM_BENCH:BOOL=ON' "$build/CMakeCache.txt"; then
    cmake -S . -B "$build" -DKELM_BENCH=ON >&2
  fi
  cmake --build "$build" -j "$(nproc)" --target "${names[@]/#/bench_}" >&2
fi

out=$(mktemp -d "${TMPDIR:-/tmp}/kelm-bench-XXXXXX")
trap 'rm -rf "$out"' EXIT
failed=0
for name in "${names[@]}"; do
  program=("$root/$build/bench/bench_$name")
  # Google Benchmark programs write their results as JSON; the others print lines.
  grep -q 'BENCHMARK(' "bench/$name.cpp" && program+=(--benchmark_format=json)
  case $name in
    gui_net_*) program=(tests/netns-run.sh tests/gui-run.sh tests/keyring-run.sh "${program[@]}") ;;
    gui_*) program=(tests/gui-run.sh "${program[@]}") ;;
    net_*) program=(tests/netns-run.sh "${program[@]}") ;;
    dbus_*) program=(tests/dbus-run.sh "${program[@]}") ;;
  esac
  echo "== $name" >&2
  if ! "${program[@]}" >"$out/$name.out"; then
    cat "$out/$name.out" >&2
    echo "bench_$name failed" >&2
    failed=$((failed + 1))
  fi
done
for name in "${web_names[@]}"; do
  echo "== $name" >&2
  if ! (cd web && npx vitest run --config bench/vitest.config.ts "bench/${name#web_}.bench.ts") >"$out/$name.log" 2>&1; then
    cat "$out/$name.log" >&2
    echo "$name failed" >&2
    failed=$((failed + 1))
  fi
  sed 's/\x1b\[[0-9;]*m//g' "$out/$name.log" | grep -o 'figure: .*' >"$out/$name.out" || true
done
names+=("${web_names[@]}")

python3 - "$out" "${names[@]}" <<'EOF' | { if [ -t 1 ]; then column -t -s $'\t'; else cat; fi; }
import json, re, sys

out, names = sys.argv[1], sys.argv[2:]
UNIT = r"(ns|us|µs|ms|s|B|KiB|MiB|GiB|%)"
PAIR = re.compile(r"(-?\d+(?:\.\d+)?)\s*" + UNIT + r"(?![\w/])")
STANDARD = {"name", "family_index", "per_family_instance_index", "run_name", "run_type", "repetitions",
            "repetition_index", "threads", "iterations", "real_time", "cpu_time", "time_unit", "aggregate_name",
            "aggregate_unit", "error_occurred", "error_message", "label"}
RATES = {"items_per_second": "items/s", "bytes_per_second": "B/s"}


def clean(text):
    return re.sub(r"\s+", " ", text.strip(" \t:,;")).strip()


def benchmark_rows(report):
    for b in report.get("benchmarks", []):
        if b.get("error_occurred"):
            yield b["name"], "error", b.get("error_message", "")
            continue
        percent = b.get("aggregate_unit") == "percentage"
        for field in ("real_time", "cpu_time"):
            if field in b:
                value, unit = (b[field] * 100, "%") if percent else (b[field], b.get("time_unit", "ns"))
                yield f"{b['name']} {field}", value, unit
        for key, value in b.items():
            if key in RATES:
                yield f"{b['name']} {key}", value, RATES[key]
            elif key not in STANDARD and isinstance(value, (int, float)):
                suffix = key.rsplit("_", 1)[-1]
                yield f"{b['name']} {key}", value, suffix if re.fullmatch(UNIT, suffix) else ""


def line_rows(line):
    line = line.strip()
    if line.startswith("figure:"):
        parts = line[len("figure:"):].split()
        if len(parts) >= 3:
            yield " ".join(parts[:-2]), parts[-2], parts[-1]
        return
    pairs = list(PAIR.finditer(line))
    if not pairs:
        return
    first = pairs[0].start()
    colon = line.rfind(":", 0, first)
    head = clean(line[:colon] if colon >= 0 else line[:first])
    start = colon + 1 if colon >= 0 else first
    for i, m in enumerate(pairs):
        stop = pairs[i + 1].start() if i + 1 < len(pairs) else len(line)
        after = re.split(r"[,;:]", line[m.end():stop])[0]
        name = " ".join(x for x in (head, clean(line[start:m.start()]), clean(after)) if x)
        yield name, m.group(1), m.group(2)
        start = m.end() + len(after)


print("benchmark\tfigure\tunit")
for name in names:
    try:
        text = open(f"{out}/{name}.out", encoding="utf-8", errors="replace").read()
    except FileNotFoundError:
        continue
    rows, rest = [], text
    brace = text.find("{")
    if brace >= 0:
        try:
            report, end = json.JSONDecoder().raw_decode(text[brace:])
            rows += benchmark_rows(report)
            rest = text[:brace] + text[brace + end:]
        except ValueError:
            pass
    for line in rest.splitlines():
        rows += line_rows(line)
    for what, value, unit in rows:
        if isinstance(value, float):
            value = f"{value:.6g}"
        print(f"{name}: {what}\t{value}\t{unit}")
EOF
[ "$failed" = 0 ]
