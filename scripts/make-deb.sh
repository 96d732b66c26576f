#!/usr/bin/env bash
# Builds the Debian package of one Linux target from its staged release folder:
#   scripts/make-deb.sh RELEASE_FOLDER VERSION ARCH OUT_DIR   (prints the .deb's path)
# make-dist.sh calls it with the folder it is about to pack.
#
# What the package installs:
#   /usr/bin/galeview, /usr/bin/galeview-update   the programs
#   /usr/bin/galeview-update-static                the update for older systems
#   /usr/share/galeview/door/                      the shipped door directory
#   /usr/share/doc/galeview/                       README, guide, credits, licences
#   /lib/systemd/system/galeview-update.{service,timer}
# and, from postinst, the system user and group galeview and the door
# directory /var/lib/galeview/door (group galeview, group-writable), into
# which each shipped file goes only where no file of that name is. postrm
# purge removes the door directory, the user and the group again.
# Reproducible: every time is SOURCE_DATE_EPOCH, owners are root.
set -euo pipefail
cd "$(dirname "$0")/.."
release=$1 version=$2 arch=$3 out=$4
: "${SOURCE_DATE_EPOCH:?}"
export TZ=UTC LC_ALL=C
umask 022

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
pkg=$root/pkg
doc=$pkg/usr/share/doc/galeview
install -d "$pkg/DEBIAN" "$pkg/usr/bin" "$pkg/usr/share/galeview" "$doc" "$pkg/lib/systemd/system"
# Stripped as Debian's packages are: no symbols but the dynamic ones, no
# compiler notes.
case "$arch" in
  amd64) strip=strip ;;
  arm64) strip=aarch64-linux-gnu-strip ;;
  armhf) strip=arm-linux-gnueabihf-strip ;;
  *) echo "make-deb: unknown architecture $arch" >&2; exit 1 ;;
esac
for program in galeview galeview-update galeview-update-static; do
  "$strip" --strip-unneeded --remove-section=.comment --remove-section=.note -o "$pkg/usr/bin/$program" "$release/$program"
  chmod 755 "$pkg/usr/bin/$program"
done
cp -R "$release/door" "$pkg/usr/share/galeview/door"
cp README.md "$doc/README.md"
cp docs/SYSOP-GUIDE.md "$doc/SYSOP-GUIDE.md"
cp -R "$release/docs/screens" "$doc/screens"
cp "$release/CREDITS.txt" "$release/SOURCES.txt" "$doc/"
cp -R "$release/licenses" "$doc/licenses"
install -m 644 packaging/debian/galeview-update.service packaging/debian/galeview-update.timer "$pkg/lib/systemd/system/"
install -D -m 644 packaging/debian/lintian-overrides "$pkg/usr/share/lintian/overrides/galeview"
for script in postinst prerm postrm; do install -m 755 "packaging/debian/$script" "$pkg/DEBIAN/$script"; done

# The copyright file: the programs' own terms and where the libraries' are.
cat > "$doc/copyright" <<EOF
Galeview, a hurricane-tracking BBS door.
Copyright (C) $(date -u -d "@$SOURCE_DATE_EPOCH" +%Y) the Galeview authors; the terms of its
own code are those its source release states.

The programs are linked with the GNU C library (statically in galeview
and galeview-update-static), the GNU C++ runtime, ncurses, libtelnet and
zlib, and galeview-update loads libcurl (galeview-update-static runs the
system's curl program instead). Debian's copyright file of each of those packages is in
/usr/share/doc/galeview/licenses/, with the licence texts they name (in
licenses/common-licenses/, and in /usr/share/common-licenses/ on Debian);
licenses/README.txt says how to relink galeview with another C library and
where the sources are. The data files' sources and their terms are in
CREDITS.txt and SOURCES.txt.
EOF
# A native package's changelog, one entry for this version.
date=$(date -u -d "@$SOURCE_DATE_EPOCH" -R)
printf 'galeview (%s) stable; urgency=medium\n\n  * Release %s.\n\n -- Galeview <galeview@example.org>  %s\n' \
  "$version" "$version" "$date" | gzip -n -9 > "$doc/changelog.gz"

# What the update needs of the system, by the libraries it names
# (dpkg-shlibdeps reads the architecture's installed shlibs and symbols; the
# door is static and names none).
depends=$(cd "$root" && mkdir -p debian && printf 'Source: galeview\n\nPackage: galeview\nArchitecture: any\n' > debian/control &&
          DEB_HOST_ARCH=$arch dpkg-shlibdeps -O -e"$pkg/usr/bin/galeview-update" 2>/dev/null |
          sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "make-deb: dpkg-shlibdeps found no dependencies for $arch" >&2; exit 1; }
size=$(du -sk --exclude=DEBIAN "$pkg" | cut -f1)
cat > "$pkg/DEBIAN/control" <<EOF
Package: galeview
Version: $version
Architecture: $arch
Maintainer: Galeview <galeview@example.org>
Installed-Size: $size
Depends: $depends, adduser, init-system-helpers (>= 1.50)
Suggests: curl
Section: net
Priority: optional
Description: hurricane-tracking door program for bulletin board systems
 Galeview is a door a BBS runs for its callers: historic hurricane tracks
 on an ANSI map of the US coast, the storms the hurricane center tracks now,
 and a projected track from a storm's position, heading and speed.
 .
 The package installs the door and its live-storm update, a door directory
 in /var/lib/galeview/door (owned by the system group galeview) and a
 systemd timer that runs the update every 30 minutes once enabled.
EOF

(cd "$pkg" && find . -path ./DEBIAN -prune -o -type f -printf '%P\n' | sort | xargs -d '\n' md5sum > DEBIAN/md5sums)
chmod 644 "$pkg/DEBIAN/control" "$pkg/DEBIAN/md5sums"
find "$pkg" -path "$pkg/DEBIAN" -prune -o -type d -exec chmod 755 {} +
find "$pkg/usr/share" -type f -exec chmod 644 {} +
find "$pkg" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
deb=$out/galeview_${version}_$arch.deb
dpkg-deb --root-owner-group -Zxz --build "$pkg" "$deb" >/dev/null
(cd "$out" && sha256sum "$(basename "$deb")" > "$(basename "$deb").sha256")
echo "$deb"
