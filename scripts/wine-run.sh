#!/usr/bin/env bash
# Runs a Windows program of a cross build under wine, headless: ctest's
# emulator for the Windows targets. The wine prefix is made once per user
# (under a lock, since ctest starts many programs at once) in
# $GALEVIEW_WINEPREFIX, by default in the temporary directory; wine's own
# messages are off, and with no display wine needs no X server for console
# programs. The program's exit status is this script's.
set -euo pipefail
export WINEPREFIX="${GALEVIEW_WINEPREFIX:-${TMPDIR:-/tmp}/galeview-wine-$(id -u)}"
export WINEDEBUG=-all
# No Mono or Gecko downloads while the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$WINEPREFIX/.galeview-ready" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/.galeview-ready" ]; then
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w || true
    touch "$WINEPREFIX/.galeview-ready"
  fi
  exec 9>&-
fi
exec wine "$@"
