#!/usr/bin/env bash
# Runs one test program under a private D-Bus session with its own unlocked gnome-keyring (Secret Service), in a
# temporary home so that no keyring of the machine is touched. Usage: tests/keyring-run.sh <program> [args...]
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 <program> [args...]" >&2; exit 2; }
home=$(mktemp -d "${TMPDIR:-/tmp}/kelm-keyring-XXXXXX")
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/.local/share"
mkdir -p "$XDG_DATA_HOME"
exec dbus-run-session -- sh -c 'echo -n pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec "$@"' \
  keyring "$@"
