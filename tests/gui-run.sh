#!/usr/bin/env bash
# Runs a GUI test binary against a real X server (Xvfb) with no session bus (or, under dbus-run.sh, its private
# one), in a private home.
set -euo pipefail
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache"
[ "${KELM_PRIVATE_BUS:-}" = 1 ] || export DBUS_SESSION_BUS_ADDRESS=disabled:
export NO_AT_BRIDGE=1 GDK_BACKEND=x11
export WEBKIT_DISABLE_COMPOSITING_MODE=1 LIBGL_ALWAYS_SOFTWARE=1
exec xvfb-run -a -s "-screen 0 1600x1200x24 -nolisten tcp" "$@"
