#!/usr/bin/env bash
# Sets everything up, starts the bundled peers (a management server with demo accounts, two simulated boxes
# and an OpenVPN server on loopback), then the client in a demo profile of its own. Closing the client stops
# everything started here.
# Usage: scripts/run.sh [build-dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
# TARVO_RUN_NO_SETUP=1 starts what is already built (for a quick second run).
[ "${TARVO_RUN_NO_SETUP:-0}" = 1 ] || "$root/scripts/setup.sh" "$build"

demo="$build/demo"
mkdir -p "$demo/config/TarvoClient" "$demo/runtime" "$demo/vpn/x64/config" "$demo/vpn/x86/config"
chmod 700 "$demo/runtime"
mgmt_port=${TARVO_DEMO_PORT:-18080}
vpn_port=${TARVO_DEMO_VPN_PORT:-11940}
export TARVO_ADMIN_PASSWORD=${TARVO_ADMIN_PASSWORD:-demo-admin}

pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT INT TERM

# The VPN the boxes are networked into: a real OpenVPN server without a tun device (TLS point to point).
"$root/scripts/demo/make-pki.sh" "$demo/pki"
openvpn=$(command -v openvpn || echo /usr/sbin/openvpn)
(cd "$demo/pki" && exec "$openvpn" --tls-server --dev null --proto udp --local 127.0.0.1 --lport "$vpn_port" \
  --float --ca ca.crt --cert server.crt --key server.key --dh none --verb 3 --log "$demo/openvpn-server.log") &
pids+=($!)
for arch in x64 x86; do ln -sfn "$openvpn" "$demo/vpn/$arch/openvpn"; done

# The management server speaks HTTPS with a certificate from the same throw-away CA, which the client's
# demo profile and the boxes trust through their CA file settings.
"$build/peers/mgmtserver/tarvo-mgmt-server" --listen "127.0.0.1:$mgmt_port" --db "$demo/mgmt.db" \
  --seed "$root/scripts/demo/seed.json" --vpn-config "$demo/pki/client.ovpn" --vpn-server "127.0.0.1:$vpn_port" \
  --tls-cert "$demo/pki/mgmt.crt" --tls-key "$demo/pki/mgmt.key" >"$demo/mgmt.out" 2>"$demo/mgmt.log" &
pids+=($!)
for _ in $(seq 100); do grep -q '^listening on' "$demo/mgmt.out" 2>/dev/null && break; sleep 0.1; done
if ! grep -q '^listening on' "$demo/mgmt.out"; then
  echo "run: the management server did not start (see $demo/mgmt.log)" >&2
  exit 1
fi

# The boxes listen on the configuration port 127, which needs root.
if [ "$(id -u)" -eq 0 ]; then
  "$build/peers/boxsim/tarvo-boxsim" --address 127.0.0.21 --sn TB1001 --state "$demo/box1.json" \
    --mgmt-server "https://127.0.0.1:$mgmt_port" --mgmt-ca "$demo/pki/ca.crt" >/dev/null 2>"$demo/box1.log" &
  pids+=($!)
  TARVO_BOX_PROJECT_PASSWORD=1234 "$build/peers/boxsim/tarvo-boxsim" --address 127.0.0.22 --sn TB1002 \
    --state "$demo/box2.json" --mgmt-server "https://127.0.0.1:$mgmt_port" --mgmt-ca "$demo/pki/ca.crt" \
    >/dev/null 2>"$demo/box2.log" &
  pids+=($!)
else
  echo "run: not root, so the simulated boxes (port 127) are not started" >&2
fi

# The client's demo profile: its own settings, pointed at the demo server over HTTPS with the demo CA
# (set again on every run, in case the port changed or the profile predates HTTPS).
conf="$demo/config/TarvoClient/TarvoClient.conf"
[ -f "$conf" ] || printf '[General]\nusrName=demo\n' >"$conf"
sed -i '/^vpnConfServer=/d; /^serverCaFile=/d' "$conf"
grep -q '^\[General\]' "$conf" || printf '[General]\n' >>"$conf"
sed -i "/^\[General\]/a vpnConfServer=https://127.0.0.1:$mgmt_port\nserverCaFile=$demo/pki/ca.crt" "$conf"

cat <<MSG
run: management server on https://127.0.0.1:$mgmt_port (CA $demo/pki/ca.crt)
     sign in as "demo" / "demo1234" (user with boxes TB1001, TB1002) or "admin" / "$TARVO_ADMIN_PASSWORD"
     box TB1001 at 127.0.0.21, box TB1002 at 127.0.0.22 (project password 1234)
     connecting a box starts OpenVPN: the user page's status line shows "隧道已建立" once it is up
MSG

client=("$build/src/app/TarvoClient")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display found; running the client on a virtual X server (xvfb-run)" >&2
  client=(xvfb-run -a -s "-screen 0 1280x800x24" "${client[@]}")
fi
cd "$demo"
XDG_CONFIG_HOME="$demo/config" XDG_RUNTIME_DIR="$demo/runtime" "${client[@]}"
