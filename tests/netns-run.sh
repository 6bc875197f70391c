#!/usr/bin/env bash
# Runs one test program inside a private network and mount namespace: only loopback (plus a veth pair whose far
# end answers nothing, so WebKit sees a default route), test host names in a private /etc/hosts, and a private
# CA bundle (the system's plus a test CA made here) over the system bundle. Nothing can leave the machine.
# The program gets the server certificate and key in KELM_TEST_SERVER_CERT / KELM_TEST_SERVER_KEY and the test
# CA in KELM_TEST_CA. Usage: tests/netns-run.sh <program> [args...]
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 <program> [args...]" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kelm-netns-XXXXXX")
trap 'rm -rf "$work"' EXIT

# Names under real public suffixes: the server rules refuse made-up suffixes and bare addresses. The built-in
# platform's hosts are here too, so the studio's own tools can be shown pages of the double, and the video embed host,
# so a lesson video can be shown a stand-in player.
names=(lessons.kelmtest.ac.in box.kelmtest.ac.in sign.kelmtest.ac.in moved.kelmtest.ac.in elsewhere.kelmtest.ac.in
  slow.kelmtest.ac.in big.kelmtest.ac.in stream.kelmtest.ac.in broken.kelmtest.ac.in kelmtest.ac.in
  lessons.kelmother.ac.in lessons.kelmtest.in lessons.kelmhub.in lessons.kelmdev.in
  kelmhub.in login.kelmhub.in code.kelmhub.in checks.kelmhub.in design.kelmhub.in board.kelmhub.in ai.kelmhub.in
  swayam.gov.in www.youtube-nocookie.com)

openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$work/ca.key" -out "$work/ca.crt" \
  -days 2 -subj "/CN=Kelm test CA" -addext "basicConstraints=critical,CA:TRUE" \
  -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$work/srv.key" -out "$work/srv.csr" \
  -subj "/CN=lessons.kelmtest.ac.in" 2>/dev/null
san="subjectAltName=DNS:localhost,IP:127.0.0.1"
for n in "${names[@]}"; do san="$san,DNS:$n"; done
printf '%s\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n' "$san" > "$work/srv.ext"
openssl x509 -req -in "$work/srv.csr" -CA "$work/ca.crt" -CAkey "$work/ca.key" -CAcreateserial -out "$work/srv.crt" \
  -days 2 -extfile "$work/srv.ext" 2>/dev/null

cat /etc/ssl/certs/ca-certificates.crt "$work/ca.crt" > "$work/bundle.crt"
{
  echo "127.0.0.1 localhost"
  echo "127.0.0.1 ${names[*]}"
  echo "::1 localhost"
} > "$work/hosts"

export KELM_TEST_SERVER_CERT="$work/srv.crt" KELM_TEST_SERVER_KEY="$work/srv.key" KELM_TEST_CA="$work/ca.crt"
# Proxies of the machine cannot be reached from inside, and must not be asked.
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY

status=0
unshare -m -n bash -c '
  set -e
  mount --make-rprivate / 2>/dev/null || true
  mount --bind "$1/hosts" /etc/hosts
  mount --bind "$1/bundle.crt" /etc/ssl/certs/ca-certificates.crt
  ip link set lo up
  ip link add kt0 type veth peer name kt1
  ip addr add 192.0.2.1/24 dev kt0
  ip link set kt0 up
  ip link set kt1 up
  ip route add default via 192.0.2.2 dev kt0
  shift
  exec "$@"
' netns "$work" "$@" || status=$?
exit $status
