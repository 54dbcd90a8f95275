#!/usr/bin/env bash
# Cross-builds TarvoClient for Windows x86_64 with mingw-w64 (posix threads) and Qt 5.15 for Windows, into
# out-dir/TarvoClient/: the .exe, the Qt, OpenSSL and mingw runtime DLLs, the plugins and the tunnel folders,
# a folder a user can zip and run. The Qt Test programs marked WINDOWS are built in out-dir/build/ (run them
# with scripts/windows-test.sh).
# Qt for Windows comes from TARVO_QT_WINDOWS (a prefix), else from the prebuilt archive when it lies beside the
# project (../shared/windows-qt/) or at /work/shared/windows-qt/, unpacked once into a cache folder, else it
# is built from Debian's sources by scripts/build-qt-windows.sh (about 75 CPU-minutes).
# Installs what it needs on Debian 12 when missing (as root or with sudo).
# Usage: scripts/windows-build.sh [out-dir]       (default build-windows/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$root/build-windows}" && cd "${1:-$root/build-windows}" && pwd)
cache=${TARVO_CACHE_DIR:-$([ -w /var/cache ] && echo /var/cache/tarvo || echo "$HOME/.cache/tarvo")}
QT_SHA256=4042361d754542a381566bdd3904f5a81b9670dde0b30d5c5bc0d1d2190bfb21
QT_ARCHIVE=qt5.15.8-win64-mingw-posix.tar.xz
TRIPLE=x86_64-w64-mingw32
sudo_cmd=""
[ "$(id -u)" -eq 0 ] || sudo_cmd=sudo

. "$root/scripts/install-packages.sh"

install_tools() {
  # lrelease runs on the build machine (qttools5-dev-tools); the headers of asio, nlohmann and pcap are used
  # as they are; simdjson is compiled from its source package (simdjson_source).
  install_packages windows-build g++-mingw-w64-x86-64-posix wine64 cmake ninja-build ccache xz-utils dpkg-dev qttools5-dev \
    qttools5-dev-tools libasio-dev nlohmann-json3-dev libpcap-dev fonts-noto-cjk
}

# The Qt prefix: TARVO_QT_WINDOWS, the shared archive unpacked into the cache (keyed by its hash), or one built
# by the project's recipe.
qt_prefix() {
  if [ -n "${TARVO_QT_WINDOWS:-}" ]; then
    [ -f "$TARVO_QT_WINDOWS/share/cmake/mingw-w64-posix-toolchain.cmake" ] ||
      { echo "windows-build: TARVO_QT_WINDOWS=$TARVO_QT_WINDOWS holds no toolchain file" >&2; return 1; }
    echo "$TARVO_QT_WINDOWS"
    return
  fi
  local dest="$cache/qt-$QT_SHA256" archive=""
  if [ -f "$dest/qt5-win64/share/cmake/mingw-w64-posix-toolchain.cmake" ]; then
    echo "$dest/qt5-win64"
    return
  fi
  local candidate
  for candidate in "$root/../shared/windows-qt/$QT_ARCHIVE" "/work/shared/windows-qt/$QT_ARCHIVE"; do
    if [ -f "$candidate" ]; then
      if [ "$(sha256sum "$candidate" | cut -d' ' -f1)" = "$QT_SHA256" ]; then
        archive=$candidate
        break
      fi
      echo "windows-build: $candidate does not have the expected SHA-256, not used" >&2
    fi
  done
  if [ -z "$archive" ]; then
    echo "windows-build: no prebuilt Qt for Windows; building one (about 75 CPU-minutes)" >&2
    ROOT="$cache/qt-build" PKG="$cache/qt-build/$QT_ARCHIVE" "$root/scripts/build-qt-windows.sh" >&2 || return 1
    archive="$cache/qt-build/$QT_ARCHIVE"
  fi
  # Unpacked beside and moved into place, so an interrupted unpack is never taken for a whole one.
  mkdir -p "$cache"
  rm -rf "$dest.partial"
  mkdir -p "$dest.partial"
  tar -xJf "$archive" -C "$dest.partial" || return 1
  rm -rf "$dest"
  mv "$dest.partial" "$dest"
  echo "$dest/qt5-win64"
}

# simdjson's source, of the version Debian ships its headers for (needs deb-src lines: added when missing).
simdjson_source() {
  local version dir
  version=$(dpkg-query -W -f='${source:Upstream-Version}' libsimdjson-dev 2> /dev/null || true)
  dir=$(ls -d "$cache/src/simdjson-${version:-*}" 2> /dev/null | head -n1 || true)
  if [ -z "$dir" ] || [ ! -f "$dir/src/simdjson.cpp" ]; then
    if ! apt-cache showsrc simdjson 2> /dev/null | grep -q '^Package:'; then
      echo "windows-build: adding deb-src lines for apt-get source" >&2
      if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed -e 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
          $sudo_cmd tee /etc/apt/sources.list.d/tarvo-deb-src.sources > /dev/null
      else
        sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | $sudo_cmd tee /etc/apt/sources.list.d/tarvo-deb-src.list > /dev/null
      fi
      $sudo_cmd apt-get -o DPkg::Lock::Timeout=900 update -q >&2
    fi
    mkdir -p "$cache/src"
    (cd "$cache/src" && apt-get source -q "simdjson${version:+=$(dpkg-query -W -f='${Version}' libsimdjson-dev)}" >&2)
    dir=$(ls -d "$cache/src/simdjson-${version:-*}" | head -n1)
  fi
  echo "$dir"
}

# The folder CMake takes as TARVO_WINDOWS_DEPS (cmake/WindowsDeps.cmake).
windows_deps() {
  local deps="$out/deps" h
  mkdir -p "$deps/include"
  for h in asio asio.hpp nlohmann pcap pcap.h; do
    ln -sfn "/usr/include/$h" "$deps/include/$h"
  done
  ln -sfn "$(simdjson_source)" "$deps/simdjson"
  echo "$deps"
}

configure_and_build() {
  local qt=$1 deps=$2 launcher=()
  if command -v ccache > /dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$root")}
  fi
  cmake -S "$root" -B "$out/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$qt/share/cmake/mingw-w64-posix-toolchain.cmake" -DQT_WIN_PREFIX="$qt" \
    -DTARVO_WINDOWS_DEPS="$deps" -DTARVO_BUILD_TESTS="${TARVO_WINDOWS_TESTS:-ON}" \
    -DTARVO_LINUX_BUILD="${TARVO_LINUX_BUILD:-$root/build}" \
    -DQt5LinguistTools_DIR=/usr/lib/x86_64-linux-gnu/cmake/Qt5LinguistTools "${launcher[@]}"
  nice cmake --build "$out/build" -j"${TARVO_JOBS:-$(nproc)}"
}

# What a user needs beside the .exe. Qt finds its plugins in folders beside the .exe; Qt loads OpenSSL at
# run time. The tunnel program (not ours) goes into vpn\x64 or vpn\x86.
package() {
  local qt=$1 dest="$out/TarvoClient" dll
  rm -rf "$dest"
  mkdir -p "$dest"/{platforms,styles,imageformats,iconengines} "$dest/vpn/x64" "$dest/vpn/x86"
  cp "$out/build/src/app/TarvoClient.exe" "$out/build/src/cli/tarvo.exe" "$dest/"
  "$TRIPLE-strip" --strip-unneeded "$dest/TarvoClient.exe" "$dest/tarvo.exe"
  for dll in Qt5Core Qt5Gui Qt5Widgets Qt5Network Qt5Svg libssl-3-x64 libcrypto-3-x64 libstdc++-6 \
    libgcc_s_seh-1 libwinpthread-1; do
    cp "$qt/bin/$dll.dll" "$dest/"
  done
  cp "$qt/plugins/platforms/qwindows.dll" "$dest/platforms/"
  cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$dest/styles/"
  cp "$qt/plugins/imageformats/"*.dll "$dest/imageformats/"
  cp "$qt/plugins/iconengines/"*.dll "$dest/iconengines/"
  local arch
  for arch in x64 x86; do
    printf '%s\r\n' "Put openvpn.exe and its DLLs (the ${arch} build) in this folder." > "$dest/vpn/$arch/README.txt"
  done
  # Every DLL the program and the plugins import must be in the folder or be part of Windows.
  check_imports "$dest"
  echo "windows-build: $dest ($(du -sh "$dest" | cut -f1))"
}

# Every DLL the program and the plugins import must be in the folder or be part of Windows (taken as: one that
# wine provides as a Windows DLL of its own).
check_imports() {
  local dest=$1 missing=0 file dll have
  have=$( (cd "$dest" && find . -iname '*.dll' -printf '%f\n'
    ls /usr/lib/x86_64-linux-gnu/wine/x86_64-windows/) | tr '[:upper:]' '[:lower:]')
  while IFS= read -r file; do
    while IFS= read -r dll; do
      dll=$(tr '[:upper:]' '[:lower:]' <<< "$dll")
      grep -qxF "$dll" <<< "$have" || [[ $dll == api-ms-win-* ]] && continue
      echo "windows-build: ${file#"$dest"/} needs $dll, which is not in the folder"
      missing=1
    done < <("$TRIPLE-objdump" -p "$file" | sed -n 's/^\s*DLL Name: //p')
  done < <(find "$dest" -iname '*.exe' -o -iname '*.dll')
  return "$missing"
}

install_tools
qt=$(qt_prefix)
deps=$(windows_deps)
configure_and_build "$qt" "$deps"
package "$qt"
