#!/usr/bin/env bash
# Packs one target's build into dist/: galeview-VERSION-TARGET.zip for a
# Windows target, .tar.gz for any other. Every archive holds one folder,
# galeview-VERSION-TARGET/, with the two programs (stripped), the door
# directory to copy (door/, the repository's data/), the sysop's guide, the
# README and the notices of what the programs carry.
# Usage: scripts/dist.sh TARGET BUILD-DIR
set -euo pipefail
cd "$(dirname "$0")/.."
target=$1
build=$2
version=$(sed -n 's/^project(galeview VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name="galeview-$version-$target"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
root="$stage/$name"
mkdir -p "$root" dist

exe=""
strip=strip
case "$target" in
  windows-x64) exe=.exe; strip=x86_64-w64-mingw32-strip ;;
  windows-x86) exe=.exe; strip=i686-w64-mingw32-strip ;;
esac
for program in galeview galeview-update; do
  "$strip" -o "$root/$program$exe" "$build/src/app/$program$exe"
done
cp -r data "$root/door"
rm -f "$root/door/.gitattributes"
mkdir -p "$root/docs"
cp docs/SYSOP-GUIDE.md "$root/docs/"
cp -r docs/screens "$root/docs/"
cp README.md "$root/"
if [ -n "$exe" ]; then
  mkdir -p "$root/notices"
  cp third_party/libtelnet/COPYING "$root/notices/libtelnet.txt"
fi

out="$PWD/dist/$name"
if [ -n "$exe" ]; then
  rm -f "$out.zip"
  # Windows line ends are the files' own; the archive keeps them as they are.
  (cd "$stage" && zip -qr -X "$out.zip" "$name")
  echo "dist/$name.zip"
else
  tar -C "$stage" -czf "$out.tar.gz" --owner=0 --group=0 "$name"
  echo "dist/$name.tar.gz"
fi
