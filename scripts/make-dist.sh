#!/usr/bin/env bash
# Packs the release archives: scripts/make-dist.sh TARGET=BUILD_DIR ...
# (make dist calls it for every target). Each archive, dist/galeview-VERSION-TARGET
# with .tar.gz (or .zip for a Windows target), unpacks into one folder of the
# same name holding the programs (on Linux also galeview-update-static, the
# update for older systems), the shipped door directory (door/: the
# files of data/ without data/src/), the installer (install.sh on Linux,
# install.cmd and the door's .cmd on Windows), the README with the docs/ it
# links to, the credits with the SOURCES.txt they name, the licences of what
# the programs are linked with, and SHA256SUMS of all of it. Beside them go
# the source archive (galeview-VERSION-source.tar.gz) and, for the Linux
# targets, a Debian package (scripts/make-deb.sh).
#
# The output is reproducible: every member's time is SOURCE_DATE_EPOCH (the
# last commit's time unless set), members are sorted, owners are 0 and modes
# fixed, gzip stores no name or time.
#
# Then every archive is checked (scripts/check-dist.sh) unless
# GALEVIEW_DIST_NO_CHECK is set. GALEVIEW_DIST_VERSION packs under another
# version number and GALEVIEW_DIST_DIR into another folder (the upgrade check
# packs a next version that way).
set -euo pipefail
cd "$(dirname "$0")/.."
version=${GALEVIEW_DIST_VERSION:-$(sed -n 's/^project(galeview VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)}
[ -n "$version" ] || { echo "make-dist: no version in CMakeLists.txt" >&2; exit 1; }
distdir=${GALEVIEW_DIST_DIR:-$PWD/dist}
mkdir -p "$distdir"
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || echo 0)
fi
export SOURCE_DATE_EPOCH
export TZ=UTC LC_ALL=C
umask 022

# Every member at the same time, with fixed modes: directories and programs
# 755, everything else 644.
normalise() {
  local top=$1; shift
  find "$top" -type d -exec chmod 755 {} +
  find "$top" -type f -exec chmod 644 {} +
  for f in "$@"; do chmod 755 "$f"; done
  find "$top" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# The Debian packages whose code is in the programs (statically, or for
# galeview-update the libcurl it loads); their copyright files travel along.
licensed=(libc6 libstdc++6 libgcc-s1 libncurses6 libtelnet2 zlib1g libcurl4)

# The licences Debian's copyright files refer to in /usr/share/common-licenses,
# copied under licenses/common-licenses/ so the archive holds their texts.
copy_common_licenses() {
  local dir=$1 name
  mkdir -p "$dir/common-licenses"
  for name in $(grep -oh '/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+-]' "$dir"/*.txt | sort -u); do
    [ -f "$name" ] && cp -L "$name" "$dir/common-licenses/$(basename "$name")"
  done
}

# The source of this version, from the last commit: what the programs are
# built from, and what relinks the door with another C library.
source_name=galeview-$version-source
git archive --format=tar --prefix="$source_name/" HEAD | gzip -n -9 > "$distdir/$source_name.tar.gz"
(cd "$distdir" && sha256sum "$source_name.tar.gz" > "$source_name.tar.gz.sha256")
echo "${distdir#"$PWD"/}/$source_name.tar.gz"

archives=()
for pair in "$@"; do
  target=${pair%%=*}
  build=${pair#*=}
  exe=""; format=tar.gz; strip=strip; arch=""
  case "$target" in
    linux-x86_64) arch=amd64 ;;
    linux-arm64) strip=aarch64-linux-gnu-strip; arch=arm64 ;;
    linux-armhf) strip=arm-linux-gnueabihf-strip; arch=armhf ;;
    windows-x64) exe=.exe; format=zip; strip=x86_64-w64-mingw32-strip ;;
    windows-x86) exe=.exe; format=zip; strip=i686-w64-mingw32-strip ;;
    *) echo "make-dist: unknown target $target" >&2; exit 1 ;;
  esac
  name=galeview-$version-$target
  stage=$(mktemp -d)
  trap 'rm -rf "$stage"' EXIT
  root=$stage/$name
  mkdir -p "$root/door" "$root/licenses" "$root/docs"

  shipped=(galeview galeview-update)
  # Linux: also the update linked with no shared library, for older systems.
  [ -z "$exe" ] && shipped+=(galeview-update-static)
  for program in "${shipped[@]}"; do
    file=$build/src/app/$program$exe
    [ -x "$file" ] || { echo "make-dist: $file is not built" >&2; exit 1; }
    # Without the debugging sections: a sixth of the size, the same code.
    "$strip" --strip-debug -o "$root/$program$exe" "$file"
  done
  find data -maxdepth 1 -type f ! -name '.*' -exec cp {} "$root/door/" \;
  cp README.md "$root/README.md"
  cp docs/SYSOP-GUIDE.md "$root/docs/SYSOP-GUIDE.md"
  if [ -d docs/screens ]; then cp -r docs/screens "$root/docs/screens"; fi
  cp data/CREDITS.txt "$root/CREDITS.txt"
  cp data/src/SOURCES.txt "$root/SOURCES.txt"
  programs=()
  for program in "${shipped[@]}"; do programs+=("$root/$program$exe"); done
  if [ -n "$exe" ]; then
    cp scripts/windows/galeview-door.cmd scripts/windows/install.cmd "$root/"
    # Windows reads these with CR LF line ends.
    sed -i 's/\r*$/\r/' "$root/galeview-door.cmd" "$root/install.cmd"
  else
    cp scripts/install.sh "$root/install.sh"
    programs+=("$root/install.sh")
  fi

  # The Windows programs carry MinGW-w64's runtime and winpthreads, GCC's
  # C++ runtime, zlib and libtelnet, each built for Windows.
  packages=("${licensed[@]}")
  [ -n "$exe" ] && packages=(gcc-mingw-w64-base mingw-w64-common libz-mingw-w64-dev)
  for pkg in "${packages[@]}"; do
    src=/usr/share/doc/$pkg/copyright
    [ -f "$src" ] || { echo "make-dist: no $src (is $pkg installed?)" >&2; exit 1; }
    cp "$src" "$root/licenses/$pkg.txt"
  done
  if [ -n "$exe" ]; then cp third_party/libtelnet/COPYING "$root/licenses/libtelnet-source.txt"; fi
  copy_common_licenses "$root/licenses"
  if [ -n "$exe" ]; then cat > "$root/licenses/README.txt" <<EOF
The programs in this folder contain code of these libraries, each under the
licence in the file of its name here (Debian's copyright file of the package
it was built from): the GNU C++ runtime (gcc-mingw-w64-base), the MinGW-w64
runtime and its POSIX threads (mingw-w64-common), zlib (libz-mingw-w64-dev)
and libtelnet (libtelnet-source.txt, public domain). The licence texts those
files name as /usr/share/common-licenses/NAME are in common-licenses/NAME.
Everything else the programs use is Windows itself (kernel32, ws2_32,
advapi32, winhttp, msvcrt). The data files' sources and their terms are in
CREDITS.txt. The programs' own source is $source_name.tar.gz, published
beside this archive.
EOF
  else
    glibc=$(dpkg-query -W -f='${source:Version}' "libc6:$arch")
    cat > "$root/licenses/README.txt" <<EOF
The programs in this folder contain code of these libraries, each under the
licence in the file of its name here (Debian's copyright file of the package
it was built from): the GNU C library (libc6), the GNU C++ runtime
(libstdc++6, libgcc-s1), ncurses (libncurses6), libtelnet (libtelnet2) and
zlib (zlib1g). galeview-update also loads libcurl (libcurl4) from the
machine it runs on; galeview-update-static loads no library and runs the
machine's own curl program. The licence texts those files name as
/usr/share/common-licenses/NAME are in common-licenses/NAME. The data files'
sources and their terms are in CREDITS.txt.

The GNU C library in galeview and galeview-update-static is linked statically; the GNU Lesser General
Public License (common-licenses/LGPL-2.1) lets you relink it with a changed
library. The complete source of these programs is $source_name.tar.gz,
published beside this archive: unpack it and run \`make build\` (it links the
door with the C library of the machine it runs on; for a changed C library,
install it there first). The C library in this archive is Debian's glibc
$glibc for $arch; its complete source is Debian's source package glibc,
version $glibc (\`apt-get source glibc=$glibc\`, or
https://snapshot.debian.org/package/glibc/$glibc/). Anyone who got this
archive may also ask the people who distributed it, for three years from
the release, for a copy of either source on a medium customarily used for
software interchange, for no more than the cost of making the copy.
EOF
  fi
  if [ -n "$exe" ]; then
    # What install.cmd installs, with the sums of the door's shipped files
    # under defaults\ (where it keeps them): its SHA256SUMS once installed.
    (cd "$root" && find . -type f ! -name 'SHA256SUMS*' ! -name install.cmd -printf '%P\n' | sort |
       xargs -d '\n' sha256sum | sed 's#  door/#  defaults/#' > SHA256SUMS-installed)
  fi
  normalise "$stage" "${programs[@]}"
  (cd "$root" && find . -type f ! -name SHA256SUMS -printf '%P\n' | sort | xargs -d '\n' sha256sum > SHA256SUMS)
  normalise "$stage" "${programs[@]}"

  out=$distdir/$name.$format
  rm -f "$out"
  if [ "$format" = zip ]; then
    (cd "$stage" && find "$name" | sort | zip -q -X -@ "$out")
  else
    tar -C "$stage" --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" \
        --format=gnu -cf - "$name" | gzip -n -9 > "$out"
  fi
  (cd "$distdir" && sha256sum "$name.$format" > "$name.$format.sha256")
  echo "${distdir#"$PWD"/}/$name.$format"
  archives+=("$distdir/$name.$format")
  if [ -n "$arch" ]; then
    deb=$(scripts/make-deb.sh "$root" "$version" "$arch" "$distdir")
    echo "${deb#"$PWD"/}"
    archives+=("$deb")
  fi
  rm -rf "$stage"
  trap - EXIT
done

[ -z "${GALEVIEW_DIST_NO_CHECK:-}" ] || exit 0
# The next version for the upgrade check: the linux-x86_64 archive and package
# packed again under the version with its last number one higher.
next=""
for pair in "$@"; do
  if [ "${pair%%=*}" = linux-x86_64 ]; then
    next=$(mktemp -d)
    GALEVIEW_DIST_VERSION=${version%.*}.$((${version##*.} + 1)) GALEVIEW_DIST_NO_CHECK=1 GALEVIEW_DIST_DIR=$next \
      scripts/make-dist.sh "$pair" >/dev/null
  fi
done
status=0
GALEVIEW_NEXT=$next scripts/check-dist.sh "${archives[@]}" || status=$?
[ -z "$next" ] || rm -rf "$next"
exit $status
