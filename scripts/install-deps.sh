#!/usr/bin/env bash
# Installs the Debian packages that building and testing Galeview need.
# Does nothing when they are all present; uses sudo when not run as root.
set -euo pipefail
packages=(build-essential cmake pkg-config libncurses-dev libvterm-dev libtelnet-dev
          libcurl4-openssl-dev curl zlib1g-dev ca-certificates
          libgtest-dev libgmock-dev libbenchmark-dev clang lld tmux ansilove python3
          g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix libz-mingw-w64-dev googletest
          wine wine64 wine32:i386 zip
          qemu-user faketime tzdata
          dpkg-dev lintian systemd adduser debootstrap)
# The Linux ARM builds: Debian's cross compiler and the libraries of that
# architecture (multiarch), for the door, its update and its tests.
for arch in arm64 armhf; do
  packages+=(libncurses-dev:$arch libtelnet-dev:$arch zlib1g-dev:$arch libcurl4-openssl-dev:$arch
             libgtest-dev:$arch libgmock-dev:$arch libvterm-dev:$arch)
done
packages+=(g++-aarch64-linux-gnu g++-arm-linux-gnueabihf)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
# wine32 (for the Windows x86 programs under wine) is an i386 package; the
# ARM builds' libraries are arm64 and armhf ones.
for arch in i386 arm64 armhf; do
  dpkg --print-foreign-architectures | grep -qx "$arch" || $sudo dpkg --add-architecture "$arch"
done
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
