#!/usr/bin/env bash
# Makes a throw-away certificate authority, server and client certificates for the demo VPN, the
# client configuration the demo management server hands out at sign-in, and the management server's own
# HTTPS certificate (mgmt.crt, for 127.0.0.1 and localhost). Usage: make-pki.sh DIR
set -euo pipefail
dir=$1
mkdir -p "$dir"
cd "$dir"
umask 077
ec=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
# The management server's HTTPS certificate, signed by the same CA.
mgmt_cert() {
  printf 'basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyAgreement\nextendedKeyUsage=serverAuth\n' >mgmt.ext
  printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\n' >>mgmt.ext
  openssl req "${ec[@]}" -keyout mgmt.key -out mgmt.csr -subj "/CN=localhost" 2>/dev/null
  openssl x509 -req -in mgmt.csr -CA ca.crt -CAkey ca.key -CAcreateserial -out mgmt.crt -days 365 \
    -extfile mgmt.ext 2>/dev/null
}
if [ -f client.ovpn ]; then
  # A folder made before the management server spoke HTTPS has everything but that certificate, and an
  # older profile named a log file, which the client now refuses.
  [ -f mgmt.crt ] || mgmt_cert
  sed -i '/^log-append /d' client.ovpn
  exit 0
fi
openssl req -x509 "${ec[@]}" -keyout ca.key -out ca.crt -days 365 -subj "/CN=Tarvo demo CA" 2>/dev/null
mgmt_cert
for who in server client; do
  usage=serverAuth; [ "$who" = client ] && usage=clientAuth
  printf 'basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyAgreement\nextendedKeyUsage=%s\n' "$usage" >"$who.ext"
  openssl req "${ec[@]}" -keyout "$who.key" -out "$who.csr" -subj "/CN=$who" 2>/dev/null
  openssl x509 -req -in "$who.csr" -CA ca.crt -CAkey ca.key -CAcreateserial -out "$who.crt" -days 365 \
    -extfile "$who.ext" 2>/dev/null
done
{
  printf 'tls-client\ndev null\nproto udp\nnobind\nremote-cert-tls server\nverb 3\n'
  printf '<ca>\n'; cat ca.crt; printf '</ca>\n<cert>\n'; cat client.crt; printf '</cert>\n<key>\n'; cat client.key; printf '</key>\n'
} >client.ovpn
