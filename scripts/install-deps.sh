#!/usr/bin/env bash
# Installs the Debian packages that building and testing Galeview need.
# Does nothing when they are all present; uses sudo when not run as root.
set -euo pipefail
packages=(build-essential cmake pkg-config libncurses-dev libvterm-dev libtelnet-dev
          libcurl4-openssl-dev zlib1g-dev ca-certificates
          libgtest-dev libgmock-dev libbenchmark-dev clang tmux ansilove python3)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
