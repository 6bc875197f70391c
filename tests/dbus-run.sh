#!/usr/bin/env bash
# Runs one test program on a private D-Bus session bus of its own, in a temporary home, so that no bus or service
# of the machine is touched. Usage: tests/dbus-run.sh <program> [args...]
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 <program> [args...]" >&2; exit 2; }
home=$(mktemp -d "${TMPDIR:-/tmp}/kelm-dbus-XXXXXX")
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/.local/share"
# KELM_PRIVATE_BUS tells gui-run.sh to keep this bus rather than switch the bus off.
exec dbus-run-session -- env KELM_PRIVATE_BUS=1 "$@"
