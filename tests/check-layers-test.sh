#!/usr/bin/env bash
# scripts/check-layers.sh, which the build runs before compiling any layer, passes src/ as it is and refuses a copy
# of it in which a lower layer includes a higher one, a sibling includes a sibling, or main.cpp reaches past app/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$root/scripts/check-layers.sh" "$root/src" >/dev/null

failures=0
refuses() {
  local file=$1 include=$2
  rm -rf "$work/src"
  cp -r "$root/src" "$work/src"
  printf '#include "%s"\n' "$include" >>"$work/src/$file"
  if "$root/scripts/check-layers.sh" "$work/src" >/dev/null 2>"$work/err"; then
    echo "FAILED: $file including $include passed the check" >&2
    failures=$((failures + 1))
  elif ! grep -q "$include" "$work/err"; then
    echo "FAILED: the refusal of $file including $include does not name it:" >&2
    cat "$work/err" >&2
    failures=$((failures + 1))
  fi
}
refuses platform/text.h core/studio.h
refuses core/files.cpp app/setup.h
refuses windows/panes.cpp stores/outbox.h
refuses stores/outbox.cpp signin/signin.h
refuses main.cpp core/studio.h
[ "$failures" = 0 ] && echo "check-layers refuses every upward include tried"
