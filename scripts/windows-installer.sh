#!/usr/bin/env bash
# Builds the Windows installer out-dir/TarvoClient-<version>-setup.exe from the built folder
# out-dir/TarvoClient (scripts/windows-build.sh) with NSIS; installs `nsis` on Debian 12 when missing.
# Usage: scripts/windows-installer.sh [out-dir]     (default: build-windows)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(cd "${1:-$root/build-windows}" && pwd)
app="$out/TarvoClient"
[ -f "$app/TarvoClient.exe" ] || { echo "windows-installer: no $app/TarvoClient.exe (run scripts/windows-build.sh)" >&2; exit 1; }

if ! command -v makensis >/dev/null; then
  sudo_cmd=""; [ "$(id -u)" -ne 0 ] && sudo_cmd=sudo
  $sudo_cmd apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -q --no-install-recommends nsis
fi

version=$(sed -n 's/^project(TarvoClient VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || { echo "windows-installer: no version in CMakeLists.txt" >&2; exit 1; }

work="$out/installer"
rm -rf "$work"
mkdir -p "$work"
cp "$root/installer/TarvoClient.nsi" "$work/"
# The application's own icon, drawn by src/resources/drawpics.
cp "$root/src/resources/pics/tarvo_img/app.ico" "$work/icon.ico"

# What the uninstaller removes: every installed file, then the folders deepest first.
winpath() { printf '%s' "$1" | sed 's|/|\\|g'; }
{
  (cd "$app" && find . -type f -printf '%P\n' | LC_ALL=C sort) | while IFS= read -r f; do
    printf 'Delete "$INSTDIR\\%s"\n' "$(winpath "$f")"
  done
  (cd "$app" && find . -mindepth 1 -type d -printf '%P\n' | LC_ALL=C sort -r) | while IFS= read -r d; do
    printf 'RMDir "$INSTDIR\\%s"\n' "$(winpath "$d")"
  done
} >"$work/files.nsh"

setup="$out/TarvoClient-$version-setup.exe"
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSRCDIR="$app" -DFILES="$work/files.nsh" \
  -DOUTFILE="$setup" "$work/TarvoClient.nsi"
echo "windows-installer: $setup"
