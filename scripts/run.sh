#!/usr/bin/env bash
# Builds Kelm Studio and starts it. Installs what it needs on a fresh Debian 12 machine (run as root).
# On a machine without a display the studio runs under a virtual X display (Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build-web.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target kelm-studio
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display here: running Kelm Studio under a virtual X display (Xvfb)."
  exec xvfb-run -a -s "-screen 0 1600x1000x24" build/kelm-studio
fi
exec build/kelm-studio
