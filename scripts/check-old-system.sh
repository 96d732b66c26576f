#!/usr/bin/env bash
# Runs the live-storm update of a Linux x86_64 release archive on Debian 11
# (bullseye, C library 2.31), as a sysop of such a system would:
#   scripts/check-old-system.sh ARCHIVE [ROOT]
# ROOT is a bullseye system folder (made with debootstrap, with curl, when it
# is missing or empty; default /tmp/galeview-bullseye). The archive is
# unpacked into ROOT/opt/galeview and, in ROOT (chroot, as root), from a feed
# on 127.0.0.1:
#   - galeview-update is refused by the system's loader;
#   - `galeview --update` runs galeview-update-static in its place, ends with
#     status 0 and writes the storm file of a storm the feed has (Ian, as on
#     29 September 2022) byte for byte as galeview-update writes it on this
#     machine, then asks again (not modified);
#   - galeview-update-static run directly (a cron line) does the same;
#   - without galeview-update-static, `galeview --update` ends with status 7,
#     its sentence and its UPDATE.LOG line.
# With GALEVIEW_CURL_TEST naming the curl feed's test program
# (build/tests/test_update_curl_command), its tests run once more on this
# machine with ROOT's curl program in place of this machine's.
set -euo pipefail
cd "$(dirname "$0")/.."
archive=$(realpath "$1")
root=${2:-/tmp/galeview-bullseye}
failed=0
fail() { echo "check-old-system: $*" >&2; failed=1; }

if [ ! -x "$root/usr/bin/curl" ]; then
  mkdir -p "$root"
  debootstrap --variant=minbase --include=curl,ca-certificates bullseye "$root" http://deb.debian.org/debian >/dev/null
fi
echo "check-old-system: $(chroot "$root" ldd --version | head -n 1); $(chroot "$root" curl --version | head -n 1 | cut -d' ' -f1-2)"

rm -rf "$root/opt/galeview"
mkdir -p "$root/opt/galeview"
tar -C "$root/opt/galeview" --strip-components=1 -xzf "$archive"
mounted=()
for m in proc dev; do
  mountpoint -q "$root/$m" || { mount --bind "/$m" "$root/$m"; mounted+=("$root/$m"); }
done

# The feed: the hurricane center's layout served by python on 127.0.0.1.
feed=$(mktemp -d)
mkdir -p "$feed/btk" "$feed/aid_public"
cp tests/fixtures/live/bal092022_landfall.dat "$feed/btk/bal092022.dat"
gzip -nc tests/fixtures/live/aal092026_sample.dat > "$feed/aid_public/aal092026.dat.gz"
(cd "$feed" && exec python3 -m http.server --bind 127.0.0.1 0 >"$feed.log" 2>&1) &
server=$!
cleanup() {
  kill "$server" 2>/dev/null || true
  for m in "${mounted[@]}"; do umount "$m"; done
  rm -rf "$feed" "$feed.log"
}
trap cleanup EXIT
port=""
for _ in $(seq 50); do
  port=$(sed -n 's/.* port \([0-9]*\) .*/\1/p' "$feed.log")
  [ -n "$port" ] && break
  sleep 0.1
done
url=http://127.0.0.1:$port/
now=2022-09-29T03:00

# What galeview-update of the same archive writes on this machine.
here=$(mktemp -d)
cp -R "$root/opt/galeview/door" "$here/door"
"$root/opt/galeview/galeview-update" --source "$url" --retries 0 --timeout 10 --now "$now" "$here/door" ||
  fail "galeview-update does not run on this machine"
expected=$(cat "$here/door/AL09ACT.DAT" 2>/dev/null | sha256sum)
rm -rf "$here"

in_root() { chroot "$root" "$@"; }
run_update() {  # PROGRAM [ARGS...]: prints the output, returns the status
  local status=0
  out=$(in_root "$@" --source "$url" --retries 0 --timeout 10 --now "$now" /opt/galeview/door 2>&1) || status=$?
  return $status
}

status=0
out=$(in_root /opt/galeview/galeview-update --help 2>&1) || status=$?
if [ "$status" -ne 0 ] && grep -q "GLIBC_2\.3[2-9]' not found" <<<"$out"; then
  echo "check-old-system: the loader refuses galeview-update: $(grep -m1 'not found' <<<"$out")"
else
  fail "galeview-update was not refused by the loader (status $status): $out"
fi

for run in "galeview --update" "galeview --update (again)" "galeview-update-static (cron)"; do
  program=(/opt/galeview/galeview --update)
  [ "${run%% *}" = galeview-update-static ] && program=(/opt/galeview/galeview-update-static)
  status=0
  run_update "${program[@]}" || status=$?
  if [ "$status" -eq 0 ] && [ -f "$root/opt/galeview/door/LIVE.GVW" ] &&
     [ "$(sha256sum < "$root/opt/galeview/door/AL09ACT.DAT")" = "$expected" ] &&
     tail -n 1 "$root/opt/galeview/door/UPDATE.LOG" | grep -q ' status 0: '; then
    echo "check-old-system: $run ends with 0, AL09ACT.DAT as galeview-update writes it: $(tail -n 1 "$root/opt/galeview/door/UPDATE.LOG")"
  else
    fail "$run ended with status $status: $out"
  fi
done
if grep -q '" 304 ' "$feed.log"; then
  echo "check-old-system: the runs after the first were answered \"not modified\" ($(grep -c '" 304 ' "$feed.log") times)"
else
  fail "no run asked If-Modified-Since"
fi
grep -q "running /opt/galeview/galeview-update-static in its place" <<<"$(run_update /opt/galeview/galeview --update; echo "$out")" ||
  fail "galeview --update did not say it ran galeview-update-static"

if [ -n "${GALEVIEW_CURL_TEST:-}" ]; then
  wrap=$(mktemp -d)
  printf '#!/bin/sh\nexec chroot %s /usr/bin/curl "$@"\n' "$root" > "$wrap/curl"
  chmod 755 "$wrap/curl"
  if out=$(PATH=$wrap:$PATH "$GALEVIEW_CURL_TEST" 2>&1); then
    echo "check-old-system: the curl feed's tests pass with $(PATH=$wrap:$PATH curl --version | head -n 1 | cut -d' ' -f1-2)"
  else
    fail "the curl feed's tests with the old curl:"$'\n'"$out"
  fi
  rm -rf "$wrap"
fi

rm "$root/opt/galeview/galeview-update-static"
status=0
run_update /opt/galeview/galeview --update || status=$?
if [ "$status" -eq 7 ] && grep -q "its loader refused the program" <<<"$out" &&
   tail -n 1 "$root/opt/galeview/door/UPDATE.LOG" | grep -q ' status 7: this system cannot run'; then
  echo "check-old-system: without galeview-update-static, galeview --update ends with 7 and logs it"
else
  fail "without galeview-update-static: status $status: $out"
fi
exit $failed
