#!/usr/bin/env bash
# Installs everything the studio and its tests need on a fresh Debian 12 machine (run as root).
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
pkgs=(build-essential cmake ninja-build pkg-config git nodejs npm
  libwebkit2gtk-4.1-dev libgtk-3-dev libx11-dev libxtst-dev xvfb xauth webkit2gtk-driver
  libsecret-1-dev gnome-keyring dbus dbus-x11 polkitd
  libsodium-dev nlohmann-json3-dev libcurl4-openssl-dev libasio-dev libcpp-httplib-dev
  libbrotli-dev libicu-dev minisign libgtest-dev libgmock-dev libbenchmark-dev libarchive-dev
  ccache iproute2 openssl ca-certificates util-linux clang libclang-rt-14-dev
  gstreamer1.0-tools gstreamer1.0-plugins-good
  fonts-dejavu-core fonts-lohit-deva fonts-lohit-taml fonts-lohit-telu)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# node and npm may come from outside Debian on some machines; accept any working pair.
if command -v node >/dev/null && command -v npm >/dev/null; then
  filtered=(); for p in "${missing[@]}"; do [[ $p == nodejs || $p == npm ]] || filtered+=("$p"); done
  missing=("${filtered[@]}")
fi
if ((${#missing[@]})); then
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
fi

# The front end's build tools need Node.js 20.19 or newer (Debian 12's own nodejs is 18).
if ! node -e 'const [a,b]=process.versions.node.split(".").map(Number); process.exit(a>20||(a===20&&b>=19)?0:1)'; then
  echo "Node.js $(node --version) is too old: the front end's build needs Node.js 20.19 or newer." >&2
  exit 1
fi
