#!/usr/bin/env bash
# The whole door on the Win32 console under wine: `galeview.exe LOCAL` in a
# terminal of its own (tmux), where wine shows the program's console. The
# sysop sees the opening screen with the status line, presses Home (a hot
# key: the status line's help), goes on to the main menu and leaves with I;
# the door ends with status 0. Then once more, ended by Ctrl-C at the main
# menu: the console's control event ends the session in order, with status
# 130 (128 + SIGINT's number, as on Linux) and its line in PORTICO.ERR.
# Usage: local_console_test.sh GALEVIEW.EXE DATA-DIR WINE-RUN
set -euo pipefail
exe=$1 data=$2 wine=$3
command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 0; }
dir=$(mktemp -d)
server=galeview-console-$$-0
runs=0
trap 'tmux -L "$server" kill-server 2>/dev/null || true; rm -rf "$dir"' EXIT
cp -r "$data"/. "$dir"
# Each run has a tmux server of its own: a new session on the name of a
# server that is still going away can find it gone ("server exited
# unexpectedly").
start() {
  rm -f "$dir/exit-code"
  tmux -L "$server" kill-server 2>/dev/null || true
  runs=$((runs + 1))
  server=galeview-console-$$-$runs
  tmux -L "$server" -f /dev/null new-session -d -x 80 -y 25 \
    "cd '$dir' && TERM=xterm '$wine' '$exe' LOCAL; echo \$? > '$dir/exit-code'; sleep 60"
}
screen() { tmux -L "$server" capture-pane -p; }
# Whether text shows on the screen within N tenths of a second.
shown_within() {
  for _ in $(seq "$2"); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  return 1
}
# Waits up to 30 s for text on the screen; fails with the screen shown.
wait_for() {
  shown_within "$1" 300 && return 0
  echo "never showed: $1"; screen; exit 1
}

# The door's exit status, once it has ended.
status() {
  for _ in $(seq 300); do
    [ -s "$dir/exit-code" ] && break
    sleep 0.1
  done
  cat "$dir/exit-code" 2>/dev/null || echo none
}

start
wait_for "Press (ENTER) to Continue"
wait_for "1 (LOCAL) SysOp"      # the status line, its first row
wait_for "HOME=Help"            # and its second
# Home, as xterm sends it. On a loaded machine wine may get the three bytes
# apart and read them as Esc, "[" and "H", which the pause ignores; Home
# toggles the help line, so it is sent again only when, 10 s on, the first
# plainly was not taken.
tmux -L "$server" send-keys -H 1b 5b 48
shown_within "F5=Shell" 100 || tmux -L "$server" send-keys -H 1b 5b 48
wait_for "F5=Shell"             # the help line in its place
tmux -L "$server" send-keys Enter
wait_for "DISCLAIMER"
tmux -L "$server" send-keys Enter
wait_for "Main Menu"
wait_for "[I] Return To BBS"
tmux -L "$server" send-keys i
code=$(status)
[ "$code" = 0 ] || { echo "exit status $code"; screen; exit 1; }

start
wait_for "Press (ENTER) to Continue"
tmux -L "$server" send-keys Enter
wait_for "DISCLAIMER"
tmux -L "$server" send-keys Enter
wait_for "Main Menu"
tmux -L "$server" send-keys C-c
code=$(status)
[ "$code" = 130 ] || { echo "after Ctrl-C: exit status $code"; screen; exit 1; }
grep -q "ERROR #  130" "$dir/PORTICO.ERR" || { echo "no line for Ctrl-C in PORTICO.ERR"; exit 1; }
echo "the door ran on the Win32 console, ended with status 0, and with 130 on Ctrl-C"
