#!/usr/bin/env bash
# Runs the native tests once more with the machine's clock moved to a few
# fixed instants, those where dates go wrong: the first days of January, 29
# February, and New York's two daylight-saving changes (in TZ America/New_York).
#
# The clock is moved by libfaketime, which a program takes only through the
# dynamic loader, so these runs use a build of their own with the programs
# linked dynamically (FAKETIME_BUILD, default build-dynamic). The preloaded
# library and its settings are in the environment, which every program the
# tests start (the door, the update) inherits. The clock is moved by an
# offset, not stopped: it runs on from each instant, so waits and time-outs
# end as they should; the monotonic clock is left alone, and so are file
# times (NO_FAKE_STAT: the time a program gives a file is the time it reads
# back, as without the library). Tests on a virtual clock of their own do not
# read the machine's clock and are unchanged.
#
# FAKETIME_TESTS is a ctest -R pattern choosing the tests (default: all).
# Every instant is run; a failing one is named, and the script then fails.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${FAKETIME_BUILD:-build-dynamic}
jobs=${JOBS:-$(nproc)}
pattern=${FAKETIME_TESTS:-}

# The instant (UTC) and the time zone the tests run in.
instants=(
  "2028-01-02 12:00:00|UTC"
  "2028-02-29 12:00:00|UTC"
  "2027-03-14 06:30:00|America/New_York"
  "2027-11-07 06:30:00|America/New_York"
)

lib=""
for f in /usr/lib/*/faketime/libfaketime.so.1; do
  [ -e "$f" ] && lib=$f && break
done
[ -n "$lib" ] || { echo "dated tests: libfaketime not found (the Debian package faketime)" >&2; exit 1; }

cmake -S . -B "$build" -DGALEVIEW_STATIC=OFF ${CMAKE_FLAGS:-} >/dev/null
cmake --build "$build" -j "$jobs"

failed=()
for entry in "${instants[@]}"; do
  when=${entry%%|*}
  zone=${entry##*|}
  offset=$(( $(date -u -d "$when UTC" +%s) - $(date -u +%s) ))
  [ "$offset" -ge 0 ] && offset="+$offset"
  run() {
    env TZ="$zone" LD_PRELOAD="$lib" FAKETIME="$offset" FAKETIME_DONT_FAKE_MONOTONIC=1 NO_FAKE_STAT=1 "$@"
  }
  # The library must have taken: the clock reads the instant (give or take
  # the seconds since the offset was taken).
  seen=$(run date -u +%s)
  wanted=$(date -u -d "$when UTC" +%s)
  if [ $(( seen - wanted )) -lt 0 ] || [ $(( seen - wanted )) -gt 60 ]; then
    echo "dated tests: the clock did not move to $when UTC (it reads $(date -u -d "@$seen"))" >&2
    exit 1
  fi
  echo "== dated tests at $when UTC, TZ=$zone: the clock reads $(run date '+%Y-%m-%d %H:%M:%S %Z')"
  if ! run ctest --test-dir "$build" --output-on-failure -j "$jobs" ${pattern:+-R "$pattern"}; then
    echo "dated tests: FAILED at $when UTC, TZ=$zone" >&2
    failed+=("$when UTC, TZ=$zone")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "dated tests: failed at ${#failed[@]} instant(s):" >&2
  printf '  %s\n' "${failed[@]}" >&2
  exit 1
fi
echo "dated tests: passed at every instant"
