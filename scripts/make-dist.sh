#!/usr/bin/env bash
# Packs the release archives: scripts/make-dist.sh TARGET=BUILD_DIR ...
# (make dist calls it for every target). Each archive, dist/galeview-VERSION-TARGET
# with .tar.gz (or .zip for a Windows target), unpacks into one folder of the
# same name holding the two programs, a ready door directory (door/: the files
# of data/ without data/src/), the README, the sysop's guide, the credits, the
# licences of what the programs are linked with, and SHA256SUMS of all of it.
# Then every archive is unpacked into an empty folder and its door started
# there (scripts/check-dist.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
version=$(sed -n 's/^project(galeview VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "make-dist: no version in CMakeLists.txt" >&2; exit 1; }
mkdir -p dist

# The Debian packages whose code is in the programs (statically, or for
# galeview-update the libcurl it loads); their copyright files travel along.
licensed=(libc6 libstdc++6 libgcc-s1 libncurses6 libtelnet2 zlib1g libcurl4)

archives=()
for pair in "$@"; do
  target=${pair%%=*}
  build=${pair#*=}
  exe=""; format=tar.gz; strip=strip
  case "$target" in
    linux-x86_64) ;;
    linux-arm64) strip=aarch64-linux-gnu-strip ;;
    linux-armhf) strip=arm-linux-gnueabihf-strip ;;
    windows-*) exe=.exe; format=zip; strip=${WINDOWS_STRIP:-x86_64-w64-mingw32-strip} ;;
    *) echo "make-dist: unknown target $target" >&2; exit 1 ;;
  esac
  name=galeview-$version-$target
  stage=$(mktemp -d)
  trap 'rm -rf "$stage"' EXIT
  root=$stage/$name
  mkdir -p "$root/door" "$root/licenses"

  for program in galeview galeview-update; do
    file=$build/src/app/$program$exe
    [ -x "$file" ] || { echo "make-dist: $file is not built" >&2; exit 1; }
    # Without the debugging sections: a sixth of the size, the same code.
    "$strip" --strip-debug -o "$root/$program$exe" "$file"
  done
  find data -maxdepth 1 -type f ! -name '.*' -exec cp -p {} "$root/door/" \;
  cp -p README.md "$root/README.md"
  cp -p docs/SYSOP-GUIDE.md "$root/SYSOP-GUIDE.md"
  if [ -d docs/screens ]; then cp -rp docs/screens "$root/screens"; fi
  cp -p data/CREDITS.txt "$root/CREDITS.txt"
  for pkg in "${licensed[@]}"; do
    src=/usr/share/doc/$pkg/copyright
    [ -f "$src" ] || { echo "make-dist: no $src (is $pkg installed?)" >&2; exit 1; }
    cp "$src" "$root/licenses/$pkg.txt"
  done
  if [ -n "$exe" ] && [ -f third_party/libtelnet/COPYING ]; then cp third_party/libtelnet/COPYING "$root/licenses/libtelnet-source.txt"; fi
  cat > "$root/licenses/README.txt" <<EOF
The programs in this folder contain code of these libraries, each under the
licence in the file of its name here (Debian's copyright file of the package
it was built from): the GNU C library (libc6), the GNU C++ runtime
(libstdc++6, libgcc-s1), ncurses (libncurses6), libtelnet (libtelnet2) and
zlib (zlib1g). galeview-update also loads libcurl (libcurl4) from the
machine it runs on. The data files' sources and their terms are in
CREDITS.txt.
EOF
  (cd "$root" && find . -type f ! -name SHA256SUMS -printf '%P\n' | LC_ALL=C sort | xargs -d '\n' sha256sum > SHA256SUMS)

  out=$PWD/dist/$name.$format
  rm -f "$out"
  if [ "$format" = zip ]; then
    (cd "$stage" && zip -qr -X "$out" "$name")
  else
    tar -C "$stage" --sort=name --owner=0 --group=0 --numeric-owner -czf "$out" "$name"
  fi
  rm -rf "$stage"
  trap - EXIT
  (cd dist && sha256sum "$name.$format" > "$name.$format.sha256")
  echo "dist/$name.$format"
  archives+=("dist/$name.$format")
done

scripts/check-dist.sh "${archives[@]}"
