#!/usr/bin/env bash
# Checks release archives as a sysop gets them: scripts/check-dist.sh ARCHIVE...
# Each is unpacked into an empty folder; it must hold one folder named after
# the archive, whose SHA256SUMS all match. Then the door is started there with
# the guide's own command line (--check, from the door directory, with a drop
# file the way a BBS leaves it), under the emulator its target needs: it must
# say the session would start and that every file of the door is there. A Linux
# door then runs a whole caller session with the guide's stdio command line:
# the native end-to-end test program (GALEVIEW_E2E, build/tests/test_e2e by
# default) plays the BBS and the caller, who answers the ANSI query and leaves
# with I; the door must end with status 0 and write the DOOR.SYS back.
set -euo pipefail
cd "$(dirname "$0")/.."
fixture=$PWD/tests/fixtures/dropfiles/doorsys_full.sys
e2e=${GALEVIEW_E2E:-$PWD/build/tests/test_e2e}
failed=0
for archive in "$@"; do
  file=$(basename "$archive")
  case "$file" in
    *.tar.gz) name=${file%.tar.gz} ;;
    *.zip) name=${file%.zip} ;;
    *) echo "check-dist: $archive: not an archive" >&2; exit 1 ;;
  esac
  run=()
  case "$name" in
    *-linux-x86_64) ;;
    *-linux-arm64) run=(qemu-aarch64) ;;
    *-linux-armhf) run=(qemu-arm) ;;
    *-windows-*) run=("$PWD/scripts/wine-run.sh") ;;
  esac
  exe=""
  case "$name" in *-windows-*) exe=.exe ;; esac
  top=$(mktemp -d)
  if [ "${file##*.}" = zip ]; then unzip -q "$archive" -d "$top"; else tar -C "$top" -xzf "$archive"; fi
  if [ "$(ls -A "$top")" != "$name" ]; then
    echo "check-dist: $file does not unpack into the one folder $name" >&2; failed=1; rm -rf "$top"; continue
  fi
  home=$top/$name
  if ! (cd "$home" && sha256sum --quiet -c SHA256SUMS); then
    echo "check-dist: $file: SHA256SUMS does not match" >&2; failed=1
  fi
  mkdir -p "$top/bbs/node1"
  cp "$fixture" "$top/bbs/node1/DOOR.SYS"
  if out=$(cd "$home/door" && "${run[@]}" "$home/galeview$exe" --check --line stdio --node 1 \
             --dropfile "$top/bbs/node1/DOOR.SYS" 2>&1 </dev/null) &&
     grep -q "The session would start" <<<"$out" && grep -Eq "^ +Data files +all [0-9]+ found" <<<"$out"; then
    echo "check-dist: $file: unpacked, sums match, the door starts and finds all its files"
  else
    echo "check-dist: $file: the door does not start from the unpacked folder:" >&2
    echo "$out" >&2
    failed=1
  fi
  case "$name" in
    *-linux-*)
      emulator=""
      [ ${#run[@]} -eq 0 ] || emulator=$(command -v "${run[0]}" || echo "${run[0]}")  # the runner execs it by its path
      if [ ! -x "$e2e" ]; then
        echo "check-dist: $file: no session run: $e2e is not built" >&2; failed=1
      elif out=$(GALEVIEW_UNPACKED=$home GALEVIEW_UNPACKED_EMULATOR=$emulator timeout 300 \
                   "$e2e" --gtest_filter='UnpackedArchive.*' 2>&1 </dev/null) &&
           grep -q '^\[  PASSED  \] 1 test' <<<"$out"; then
        echo "check-dist: $file: a caller session from the unpacked folder ends and writes the drop file back"
      else
        echo "check-dist: $file: no whole caller session from the unpacked folder:" >&2
        echo "$out" >&2
        failed=1
      fi
      ;;
  esac
  rm -rf "$top"
done
exit $failed
