#!/usr/bin/env bash
# Fails when a file under src/ includes a header from a layer that is not below its own:
#   platform < core < servers < {windows, stores} < signin < {coursework, library, system} < app
# Folders on the same rank are siblings and may not include each other; platform/gtk counts as platform;
# main.cpp includes only app/. Only quoted includes are checked; one without a folder (a generated header) is skipped.
# Usage: scripts/check-layers.sh [source root, default src]
set -euo pipefail
cd "$(dirname "$0")/.."
src=${1:-src}

declare -A rank=([platform]=0 [core]=1 [servers]=2 [windows]=3 [stores]=3 [signin]=4 [coursework]=5 [library]=5
  [system]=5 [app]=6)
order="platform < core < servers < {windows, stores} < signin < {coursework, library, system} < app"

bad=0
report() {
  echo "$1:$2: $3" >&2
  bad=$((bad + 1))
}

# The layer of each file under src/, or "main" for main.cpp.
declare -A layer_of
while IFS= read -r file; do
  rel=${file#"$src"/}
  if [ "$rel" = main.cpp ]; then
    layer_of[$file]=main
    continue
  fi
  layer=${rel%%/*}
  if [ "$layer" = "$rel" ] || [ -z "${rank[$layer]+x}" ]; then
    report "$file" 1 "folder '$layer' is not in the layer order ($order)"
    continue
  fi
  layer_of[$file]=$layer
done < <(find "$src" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.inc' \) | sort)

# Every quoted include of those files, read in one pass.
while IFS= read -r hit; do
  file=${hit%%:*}
  rest=${hit#*:}
  line=${rest%%:*}
  layer=${layer_of[$file]:-}
  [ -n "$layer" ] || continue
  [[ ${rest#*:} =~ \"([^\"]*)\" ]] || continue
  target=${BASH_REMATCH[1]}
  [[ "$target" == */* ]] || continue
  dep=${target%%/*}
  if [ -z "${rank[$dep]+x}" ]; then
    [ -d "$src/$dep" ] && report "$file" "$line" "includes \"$target\" from folder '$dep', which is not in the layer order"
    continue
  fi
  if [ "$layer" = main ]; then
    [ "$dep" = app ] || report "$file" "$line" "includes \"$target\": main.cpp includes only app/"
  elif [ "$dep" != "$layer" ] && ((rank[$dep] >= rank[$layer])); then
    if ((rank[$dep] == rank[$layer])); then
      report "$file" "$line" "includes \"$target\": $layer and $dep are siblings and may not include each other"
    else
      report "$file" "$line" "includes \"$target\": $layer may not include $dep, which comes after it ($order)"
    fi
  fi
done < <(find "$src" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.inc' \) -print0 | sort -z |
  xargs -0 grep -nHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' || true)

if [ "$bad" -gt 0 ]; then
  echo "check-layers: $bad include(s) against the layer order" >&2
  exit 1
fi
echo "check-layers: every include in $src/ follows the layer order"
