#!/usr/bin/env bash
# The sysop's monitor on Windows, whole, under wine: `galeview.exe LOCAL`
# in one terminal (tmux) offers node 1 on its pipe; `galeview.exe --monitor`
# in another lists it; `galeview.exe --monitor 1` draws the node's screen on
# its own console, its Enter moves the session on, and Ctrl-] detaches with
# status 0 while the session goes on.
# Usage: monitor_console_test.sh GALEVIEW.EXE DATA-DIR WINE-RUN
set -euo pipefail
exe=$1 data=$2 wine=$3
command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 0; }
dir=$(mktemp -d)
server=galeview-monitor-$$
trap 'tmux -L "$server" kill-server 2>/dev/null || true; rm -rf "$dir"' EXIT
mkdir "$dir/door" "$dir/mon"
cp -r "$data"/. "$dir/door"
mon="Z:${dir//\//\\}\\mon"
tmux -L "$server" -f /dev/null new-session -d -x 80 -y 25 -n door \
  "cd '$dir/door' && TERM=xterm '$wine' '$exe' LOCAL --monitor-dir '$mon'; echo \$? > '$dir/door.code'; sleep 60"
pane() { tmux -L "$server" capture-pane -p -t "$1"; }
# Waits up to 30 s for text in a window; fails with the window shown.
wait_for() {
  for _ in $(seq 300); do
    pane "$1" | grep -qF -- "$2" && return 0
    sleep 0.1
  done
  echo "never showed in $1: $2"; pane "$1"; exit 1
}
wait_file() {
  for _ in $(seq 300); do
    [ -s "$1" ] && return 0
    sleep 0.1
  done
  echo "never written: $1"; exit 1
}

wait_for door "Press (ENTER) to Continue"
tmux -L "$server" new-window -d -n list \
  "cd '$dir/door' && TERM=xterm '$wine' '$exe' --monitor --monitor-dir '$mon' > '$dir/list.txt' 2>&1; echo \$? > '$dir/list.code'; sleep 60"
wait_file "$dir/list.code"
[ "$(cat "$dir/list.code")" = 0 ] || { echo "the list ended with $(cat "$dir/list.code")"; cat "$dir/list.txt"; exit 1; }
grep -q "^    1 SysOp " "$dir/list.txt" || { echo "node 1 is not listed:"; cat "$dir/list.txt"; exit 1; }

tmux -L "$server" new-window -d -n mon \
  "cd '$dir/door' && TERM=xterm '$wine' '$exe' --monitor 1 --monitor-dir '$mon'; echo \$? > '$dir/mon.code'; sleep 60"
wait_for mon "Press (ENTER) to Continue"
wait_for mon "1 (LOCAL) SysOp"       # the status line, drawn on the monitor
tmux -L "$server" send-keys -t mon Enter
wait_for door "DISCLAIMER"           # the monitor's key moved the session on
wait_for mon "DISCLAIMER"            # and the monitor sees it
tmux -L "$server" send-keys -t mon C-]
wait_file "$dir/mon.code"
[ "$(cat "$dir/mon.code")" = 0 ] || { echo "the monitor ended with $(cat "$dir/mon.code")"; pane mon; exit 1; }
wait_for mon "Detached from node 1; the session goes on."
[ ! -e "$dir/door.code" ] || { echo "the session ended with the monitor"; exit 1; }
tmux -L "$server" send-keys -t door Enter
wait_for door "Main Menu"
tmux -L "$server" send-keys -t door i
wait_file "$dir/door.code"
[ "$(cat "$dir/door.code")" = 0 ] || { echo "the session ended with $(cat "$dir/door.code")"; exit 1; }
echo "node 1 listed, attached, steered and detached from on Windows consoles"
