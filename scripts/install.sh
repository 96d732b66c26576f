#!/bin/sh
# Installs or upgrades Galeview from an unpacked release archive (a release
# archive holds this script as install.sh at the top of its folder):
#
#   sudo ./install.sh [--prefix DIR] [--door DIR] [--user USER]
#
# The project's files go into the prefix (default /opt/galeview), each one
# replaced whole: the programs, README.md, CREDITS.txt, SOURCES.txt,
# docs/, licenses/, defaults/ (a copy of the shipped door directory, for
# reference) and SHA256SUMS (of those files). Nothing else in the prefix is
# touched, so a start script or galeview.cfg beside the programs stays.
#
# The door directory (default PREFIX/door) gets each shipped file that is not
# there yet, under any letter case (the door finds its files in any case);
# a file that is there is never written, whoever changed it. With --user the
# door directory and the files copied into it now are given to that user (the
# one the BBS runs the door as); files already there keep their owner.
#
# Running it again, or running the next version's install.sh, is the upgrade.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
prefix=/opt/galeview
door=""
user=""
usage() { echo "usage: $0 [--prefix DIR] [--door DIR] [--user USER]" >&2; exit 2; }
while [ $# -gt 0 ]; do
  case "$1" in
    --prefix) [ $# -ge 2 ] || usage; prefix=$2; shift 2 ;;
    --door) [ $# -ge 2 ] || usage; door=$2; shift 2 ;;
    --user) [ $# -ge 2 ] || usage; user=$2; shift 2 ;;
    -h|--help) sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) usage ;;
  esac
done
[ -n "$door" ] || door=$prefix/door
[ -x "$here/galeview" ] && [ -d "$here/door" ] || { echo "install.sh: run it from an unpacked release folder" >&2; exit 1; }
if [ -n "$user" ] && ! id "$user" >/dev/null 2>&1; then echo "install.sh: no user $user" >&2; exit 1; fi

# The installed files belong to whoever installs (root, with sudo), not to
# the user who unpacked the archive, and none is writable by others.
umask 022
mkdir -p "$prefix" "$door"

# A file replaced by renaming a full copy over it: a door or an update that
# runs meanwhile has the old program or the new one, never half of one.
put() {  # put SOURCE TARGET
  cp "$1" "$2.new-$$"
  chmod "$( [ -x "$1" ] && echo 755 || echo 644)" "$2.new-$$"
  mv -f "$2.new-$$" "$2"
}
for f in galeview galeview-update galeview-update-static README.md CREDITS.txt SOURCES.txt; do
  put "$here/$f" "$prefix/$f"
done
for d in docs licenses; do
  rm -rf "$prefix/$d.new-$$"
  cp -R "$here/$d" "$prefix/$d.new-$$"
  rm -rf "$prefix/$d"
  mv "$prefix/$d.new-$$" "$prefix/$d"
done
rm -rf "$prefix/defaults.new-$$"
cp -R "$here/door" "$prefix/defaults.new-$$"
rm -rf "$prefix/defaults"
mv "$prefix/defaults.new-$$" "$prefix/defaults"
# The sums of what was just installed: the door directory's lines name the
# reference copy in defaults/.
grep -v -e ' install\.sh$' "$here/SHA256SUMS" | sed 's#  door/#  defaults/#' > "$prefix/SHA256SUMS.new-$$"
mv -f "$prefix/SHA256SUMS.new-$$" "$prefix/SHA256SUMS"

copied=0
kept=0
for src in "$here"/door/*; do
  name=$(basename "$src")
  if [ -n "$(find "$door" -maxdepth 1 -iname "$name" -print -quit)" ]; then
    kept=$((kept + 1))
    continue
  fi
  cp "$src" "$door/$name"
  [ -z "$user" ] || chown "$user:" "$door/$name"
  copied=$((copied + 1))
done
[ -z "$user" ] || chown "$user:" "$door"
echo "Galeview installed in $prefix; door directory $door: $copied shipped files copied, $kept already there kept."
