#!/usr/bin/env bash
# Makes a throw-away certificate authority, server and client certificates for the demo VPN, and the
# client configuration the demo management server hands out at sign-in. Usage: make-pki.sh DIR
set -euo pipefail
dir=$1
mkdir -p "$dir"
cd "$dir"
[ -f client.ovpn ] && exit 0
umask 077
ec=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
openssl req -x509 "${ec[@]}" -keyout ca.key -out ca.crt -days 365 -subj "/CN=Tarvo demo CA" 2>/dev/null
for who in server client; do
  usage=serverAuth; [ "$who" = client ] && usage=clientAuth
  printf 'basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyAgreement\nextendedKeyUsage=%s\n' "$usage" >"$who.ext"
  openssl req "${ec[@]}" -keyout "$who.key" -out "$who.csr" -subj "/CN=$who" 2>/dev/null
  openssl x509 -req -in "$who.csr" -CA ca.crt -CAkey ca.key -CAcreateserial -out "$who.crt" -days 365 \
    -extfile "$who.ext" 2>/dev/null
done
{
  printf 'tls-client\ndev null\nproto udp\nnobind\nremote-cert-tls server\nverb 3\nlog-append openvpn-client.log\n'
  printf '<ca>\n'; cat ca.crt; printf '</ca>\n<cert>\n'; cat client.crt; printf '</cert>\n<key>\n'; cat client.key; printf '</key>\n'
} >client.ovpn
