#!/usr/bin/env bash
# Checks release archives and packages as a sysop gets them:
#   scripts/check-dist.sh ARCHIVE_OR_DEB...
#
# Each archive is unpacked into an empty folder; it must hold one folder named
# after the archive, whose SHA256SUMS all match, and every file its README and
# guide link to. Then the door is started there with the guide's own command
# line (--check, from the door directory, with a drop file the way a BBS
# leaves it), under the emulator its target needs: it must say the session
# would start and that every file of the door is there. A Linux door then runs
# a whole caller session with the guide's stdio command line: the native
# end-to-end test program (GALEVIEW_E2E, build/tests/test_e2e by default)
# plays the BBS and the caller, who answers the ANSI query and leaves with I;
# the door must end with status 0 and write the DOOR.SYS back. A Windows
# archive's install.cmd installs it under wine, and its galeview-door.cmd
# starts the door with --check.
#
# Each package is checked with lintian (when installed); its units with
# systemd-analyze verify.
#
# The upgrade: with GALEVIEW_NEXT naming a folder that holds the next
# version's linux-x86_64 archive (and package), the linux-x86_64 archive is
# installed with its install.sh, the sysop's files are made (a start script,
# galeview.cfg, an edited sysop.cfg and screen, a storm file of the sysop's
# and its MENU.GVW line, a city added with the city editor, the live files of
# an update from a feed on 127.0.0.1, a caller's session), the next version is
# installed over it (twice), and every one of those files must be byte for
# byte as it was, the start script must still run a caller's session and the
# update must still end with status 0. As root on an amd64 machine (unless
# GALEVIEW_DEB_INSTALL=0), the same is done with the packages through dpkg,
# and dpkg --purge must leave the system as it was before the install; the
# arm64 and armhf packages are installed (beside those architectures'
# multiarch libraries), their door started under qemu-user, and purged.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
fixture=$PWD/tests/fixtures/dropfiles/doorsys_full.sys
e2e=${GALEVIEW_E2E:-$PWD/build/tests/test_e2e}
failed=0
fail() { echo "check-dist: $*" >&2; failed=1; }

# Every relative link of a Markdown file names a file of the folder.
check_links() {  # FOLDER FILE.md
  local dir=$1 md=$2 target
  while read -r target; do
    target=${target%%#*}
    [ -n "$target" ] || continue
    [ -e "$dir/$(dirname "$md")/$target" ] || { echo "$md links to $target, which is not there"; return 1; }
  done < <(grep -o '](\([^)]*\))' "$dir/$md" | sed 's/^](//; s/)$//' | grep -v -E '^(https?:|mailto:|#)')
}

# A caller's session through the test program: the guide's command line in
# an unpacked or installed folder (UnpackedArchive), or a start script
# (InstalledDoor). Prints why when it fails.
run_session() {  # FILTER ENV...
  local filter=$1 out; shift
  if [ ! -x "$e2e" ]; then echo "$e2e is not built"; return 1; fi
  if out=$(env "$@" timeout 300 "$e2e" --gtest_filter="$filter" 2>&1 </dev/null) &&
     grep -q '^\[  PASSED  \] 1 test' <<<"$out"; then return 0; fi
  echo "$out"
  return 1
}

# A feed on 127.0.0.1 (python's http.server over a folder laid out as the
# hurricane center's: btk/ and aid_public/ with their listings); prints its URL.
feed_pid=""
start_feed() {  # FOLDER
  local dir=$1 log=$1.log port=""
  mkdir -p "$dir/btk" "$dir/aid_public"
  cp tests/fixtures/live/bal092022_landfall.dat "$dir/btk/"
  gzip -nc tests/fixtures/live/aal092026_sample.dat > "$dir/aid_public/aal092026.dat.gz"
  (cd "$dir" && exec python3 -m http.server --bind 127.0.0.1 0 >"$log" 2>&1) &
  feed_pid=$!
  for _ in $(seq 50); do
    port=$(sed -n 's/.* port \([0-9]*\) .*/\1/p' "$log")
    [ -n "$port" ] && break
    sleep 0.1
  done
  [ -n "$port" ] || { echo "check-dist: the feed server did not start" >&2; return 1; }
  echo "http://127.0.0.1:$port/"
}
stop_feed() { [ -z "$feed_pid" ] || kill "$feed_pid" 2>/dev/null || true; feed_pid=""; }
trap stop_feed EXIT

# The sums of every file under a folder, and of the files named after it.
snapshot() {  # DIR [FILE...]
  local dir=$1; shift
  (cd "$dir" && find . -type f -printf '%P\n' | LC_ALL=C sort | xargs -d '\n' sha256sum)
  [ $# -eq 0 ] || sha256sum "$@"
}

# The sysop's own work in a door directory: an edited sysop.cfg and screen,
# a storm file of the sysop's listed in MENU.GVW, a city added with the editor,
# then the update's live files from the feed. Prints why when it fails.
sysop_work() {  # PROGRAM DOOR_DIR FEED_URL [RUN_AS_USER]
  local program=$1 door=$2 url=$3 user=${4:-} out
  sed -i '1s/^80\.21 /81.80 /' "$door/sysop.cfg"
  printf '\033[0m\r\n' >> "$door/safety.ans"
  cp "$door/ANDREW.92" "$door/MYSTORM.26"
  printf 'MYSTORM.26  the storm of our own coast\r\n' >> "$door/MENU.GVW"
  python3 tests/support/add_city_with_editor.py "$program" "$door" "TESTVILLE, FL" 80.12 26.34 >/dev/null ||
    { echo "the city editor did not add the city"; return 1; }
  grep -aq TESTVILLE "$door/city.dat" || { echo "city.dat does not hold the added city"; return 1; }
  update_runs "$program" "$door" "$url" "$user" || return 1
  [ -f "$door/LIVE.GVW" ] && [ -f "$door/UPDATE.LOG" ] || { echo "the update wrote no live files"; return 1; }
}
update_runs() {  # PROGRAM DOOR_DIR FEED_URL [RUN_AS_USER]
  local program=$1 door=$2 url=$3 user=${4:-} status=0
  if [ -n "$user" ]; then
    runuser -u "$user" -- "$program" --update --source "$url" --retries 0 --timeout 10 "$door" || status=$?
  else
    "$program" --update --source "$url" --retries 0 --timeout 10 "$door" || status=$?
  fi
  [ "$status" -eq 0 ] || { echo "the update ended with status $status: $(tail -n 1 "$door/UPDATE.LOG" 2>/dev/null)"; return 1; }
}

# The guide's stdio start script for a door, with the BBS's node folders under BBS.
start_script() {  # SCRIPT PROGRAM DOOR_DIR BBS
  mkdir -p "$4/node1"
  cp "$fixture" "$4/node1/door.sys"
  cat > "$1" <<EOF
#!/bin/sh
cd $3 || exit 2
exec $2 --line stdio --charset auto --node "\$1" --dropfile "$4/node\$1/door.sys"
EOF
  chmod 755 "$1"
}

check_archive() {  # ARCHIVE NAME
  local archive=$1 name=$2 file top home out emulator
  file=$(basename "$archive")
  local run=() exe=""
  case "$name" in
    *-linux-x86_64) ;;
    *-linux-arm64) run=(qemu-aarch64) ;;
    *-linux-armhf) run=(qemu-arm) ;;
    *-windows-*) run=("$PWD/scripts/wine-run.sh"); exe=.exe ;;
  esac
  top=$(mktemp -d)
  if [ "${file##*.}" = zip ]; then unzip -q "$archive" -d "$top"; else tar -C "$top" -xzf "$archive"; fi
  if [ "$(ls -A "$top")" != "$name" ]; then
    fail "$file does not unpack into the one folder $name"; rm -rf "$top"; return
  fi
  home=$top/$name
  if ! (cd "$home" && sha256sum --quiet -c SHA256SUMS); then fail "$file: SHA256SUMS does not match"; fi
  for md in README.md docs/SYSOP-GUIDE.md; do
    out=$(check_links "$home" "$md") || fail "$file: $out"
  done
  [ -f "$home/SOURCES.txt" ] || fail "$file: no SOURCES.txt, which CREDITS.txt names"
  mkdir -p "$top/bbs/node1"
  cp "$fixture" "$top/bbs/node1/DOOR.SYS"
  if out=$(cd "$home/door" && "${run[@]}" "$home/galeview$exe" --check --line stdio --node 1 \
             --dropfile "$top/bbs/node1/DOOR.SYS" 2>&1 </dev/null) &&
     grep -q "The session would start" <<<"$out" && grep -Eq "^ +Data files +all [0-9]+ found" <<<"$out"; then
    echo "check-dist: $file: unpacked, sums and links match, the door starts and finds all its files"
  else
    fail "$file: the door does not start from the unpacked folder:"$'\n'"$out"
  fi
  case "$name" in
    *-linux-*)
      emulator=""
      [ ${#run[@]} -eq 0 ] || emulator=$(command -v "${run[0]}" || echo "${run[0]}")  # the runner execs it by its path
      if out=$(run_session 'UnpackedArchive.*' GALEVIEW_UNPACKED="$home" GALEVIEW_UNPACKED_EMULATOR="$emulator"); then
        echo "check-dist: $file: a caller session from the unpacked folder ends and writes the drop file back"
      else
        fail "$file: no whole caller session from the unpacked folder:"$'\n'"$out"
      fi
      # The update for older systems: a program the loader never reads (no
      # interpreter, no dynamic section), which updates a copy of the door
      # directory from a feed on 127.0.0.1 through the system's curl.
      local static=$home/galeview-update-static url
      if [ ! -f "$static" ]; then
        fail "$file: no galeview-update-static"
      elif readelf -lW "$static" | grep -q -e INTERP -e DYNAMIC; then
        fail "$file: galeview-update-static needs the system's loader:"$'\n'"$(readelf -lW "$static" | grep -e INTERP -e DYNAMIC)"
      else
        start_feed "$top/feed" > "$top/feed.url" && url=$(cat "$top/feed.url")
        cp -R "$home/door" "$top/door-static"
        if out=$("${run[@]}" "$static" --update --source "$url" --retries 0 --timeout 10 "$top/door-static" 2>&1) &&
           [ -f "$top/door-static/LIVE.GVW" ]; then
          echo "check-dist: $file: galeview-update-static loads no library and updates the door from a feed through curl"
        else
          fail "$file: galeview-update-static did not update the door:"$'\n'"$out"
        fi
        stop_feed
      fi
      ;;
    *-windows-*)
      # install.cmd into another folder (twice: the second is a re-install),
      # then the door through the installed galeview-door.cmd.
      local target
      target=$(winepath -w "$top/installed" 2>/dev/null)
      if out=$("${run[@]}" cmd /c "$(winepath -w "$home/install.cmd")" "$target" 2>&1) &&
         printf 'changed\r\n' >> "$top/installed/door/sysop.cfg" && cp "$top/installed/door/sysop.cfg" "$top/sysop.cfg" &&
         out=$("${run[@]}" cmd /c "$(winepath -w "$home/install.cmd")" "$target" 2>&1) &&
         cmp -s "$top/sysop.cfg" "$top/installed/door/sysop.cfg" &&
         out=$(cd "$top/installed" && sha256sum --quiet -c SHA256SUMS 2>&1) &&
         out=$("${run[@]}" cmd /c "$(winepath -w "$top/installed/galeview-door.cmd")" --check --line stdio --node 1 \
                 --dropfile "$(winepath -w "$top/bbs/node1/DOOR.SYS")" 2>&1 </dev/null) &&
         grep -q "The session would start" <<<"$out"; then
        echo "check-dist: $file: install.cmd installs (and re-installs keeping the door's files), galeview-door.cmd starts the door"
      else
        fail "$file: install.cmd or galeview-door.cmd failed:"$'\n'"$out"
      fi
      ;;
  esac
  rm -rf "$top"
}

# systemd-analyze verify with nothing to say (but that it runs as root).
verify_units() {  # UNIT_FILE...
  local out
  out=$(systemd-analyze verify --man=no "$@" 2>&1 | grep -v 'running with root privileges' || true)
  [ -z "$out" ] || { echo "$out"; return 1; }
}

check_deb() {  # DEB
  local deb=$1 file out
  file=$(basename "$deb")
  if ! out=$(dpkg-deb --info "$deb" >/dev/null && dpkg-deb --contents "$deb"); then
    fail "$file: not a package dpkg-deb can read"; return
  fi
  for path in ./usr/bin/galeview ./usr/bin/galeview-update ./usr/bin/galeview-update-static ./usr/share/galeview/door/city.dat \
              ./lib/systemd/system/galeview-update.timer ./usr/share/doc/galeview/copyright; do
    grep -q " $path\$" <<<"$out" || fail "$file: no $path"
  done
  if command -v lintian >/dev/null; then
    # The package's own overrides (packaging/debian/lintian-overrides) say
    # why each tag they name is meant.
    if out=$(lintian --fail-on error,warning "$deb" 2>&1) && ! grep -q '^[EW]:' <<<"$out"; then
      echo "check-dist: $file: lintian finds nothing (but the overrides the package explains)"
    else
      fail "$file: lintian:"$'\n'"$out"
    fi
  fi
  # The units as shipped, but for the program's path: the one unpacked here.
  local units
  units=$(mktemp -d)
  dpkg-deb -x "$deb" "$units"
  sed -i "s#^ExecStart=/usr/bin/#ExecStart=$units/usr/bin/#" "$units/lib/systemd/system/galeview-update.service"
  if out=$(cd "$units/lib/systemd/system" && verify_units ./galeview-update.service ./galeview-update.timer); then
    echo "check-dist: $file: systemd-analyze verify finds nothing in the service and the timer"
  else
    fail "$file: systemd-analyze verify:"$'\n'"$out"
  fi
  rm -rf "$units"
}

# The upgrade of an installed archive: every file of the sysop's stays.
check_upgrade_archive() {  # ARCHIVE NEXT_ARCHIVE
  local t prefix door url out before after earlier=$failed
  failed=0
  t=$(mktemp -d)
  mkdir "$t/n" "$t/next"
  tar -C "$t/n" -xzf "$1"
  tar -C "$t/next" -xzf "$2"
  prefix=$t/opt/galeview
  door=$prefix/door
  "$t"/n/*/install.sh --prefix "$prefix" >/dev/null
  start_script "$prefix/stdio-door.sh" "$prefix/galeview" "$door" "$t/bbs"
  sed '2s/.*/Storm Harbor BBS/' data/galeview.cfg > "$prefix/galeview.cfg"
  start_feed "$t/feed" > "$t/feed.url" && url=$(cat "$t/feed.url")  # in this shell, so stop_feed ends it
  if ! out=$(sysop_work "$prefix/galeview" "$door" "$url"); then
    fail "upgrade: the sysop's work on version N failed: $out"; stop_feed; rm -rf "$t"; return
  fi
  out=$(run_session 'InstalledDoor.*' GALEVIEW_DOOR_COMMAND="$prefix/stdio-door.sh" GALEVIEW_DOOR_DROPFILE="$t/bbs/node1/door.sys") ||
    fail "upgrade: the start script runs no session on version N:"$'\n'"$out"
  before=$(snapshot "$door" "$prefix/stdio-door.sh" "$prefix/galeview.cfg")
  local inode
  inode=$(stat -c %i "$prefix/galeview")
  for round in upgrade re-install; do
    "$t"/next/*/install.sh --prefix "$prefix" >/dev/null
    after=$(snapshot "$door" "$prefix/stdio-door.sh" "$prefix/galeview.cfg")
    if [ "$before" != "$after" ]; then
      fail "upgrade: after the $round the sysop's files differ:"$'\n'"$(diff <(echo "$before") <(echo "$after") || true)"
    fi
  done
  [ "$(stat -c %i "$prefix/galeview")" != "$inode" ] && cmp -s "$prefix/galeview" "$t"/next/*/galeview ||
    fail "upgrade: the program was not replaced by the next version's"
  (cd "$prefix" && sha256sum --quiet -c SHA256SUMS) || fail "upgrade: the installed SHA256SUMS does not match"
  out=$(run_session 'InstalledDoor.*' GALEVIEW_DOOR_COMMAND="$prefix/stdio-door.sh" GALEVIEW_DOOR_DROPFILE="$t/bbs/node1/door.sys") ||
    fail "upgrade: the start script runs no session after the upgrade:"$'\n'"$out"
  out=$(update_runs "$prefix/galeview" "$door" "$url") || fail "upgrade: $out"
  stop_feed
  [ "$failed" -ne 0 ] ||
    echo "check-dist: upgrade of an installed archive: the sysop's files byte for byte as they were, the start script runs a session, the update ends with 0"
  failed=$((failed | earlier))
  rm -rf "$t"
}

# What the system holds where a package could leave something: the files of
# /usr, /etc, /lib and /var/lib (but dpkg's and apt's own records and
# caches), and the users and groups.
system_state() {
  find /usr /etc /lib /var/lib -xdev \( -path /var/lib/dpkg -o -path /var/lib/apt -o -path /var/cache \
       -o -path /etc/ld.so.cache -o -path /var/lib/systemd \) -prune -o -print 2>/dev/null | LC_ALL=C sort
  cat /etc/passwd /etc/group /etc/shadow /etc/gshadow 2>/dev/null
}

# Install, the sysop's work, the next version over it, purge: through dpkg on
# this machine.
check_upgrade_deb() {  # DEB NEXT_DEB
  local t url out before after state
  t=$(mktemp -d)
  state=$(system_state)
  if ! out=$(dpkg -i "$1" 2>&1); then fail "package: dpkg -i $(basename "$1") failed:"$'\n'"$out"; rm -rf "$t"; return; fi
  local door=/var/lib/galeview/door
  out=$(verify_units /lib/systemd/system/galeview-update.service /lib/systemd/system/galeview-update.timer) ||
    fail "package: systemd-analyze verify of the installed units:"$'\n'"$out"
  start_script "$t/deb-door.sh" /usr/bin/galeview "$door" "$t/bbs"
  start_feed "$t/feed" > "$t/feed.url" && url=$(cat "$t/feed.url")  # in this shell, so stop_feed ends it
  out=$(sysop_work /usr/bin/galeview "$door" "$url" galeview) || fail "package: the sysop's work on version N failed: $out"
  out=$(run_session 'InstalledDoor.*' GALEVIEW_DOOR_COMMAND="$t/deb-door.sh" GALEVIEW_DOOR_DROPFILE="$t/bbs/node1/door.sys") ||
    fail "package: the door runs no session:"$'\n'"$out"
  before=$(snapshot "$door"; stat -c '%n %U %G %a' "$door"/* | LC_ALL=C sort)
  for round in upgrade re-install; do
    out=$(dpkg -i "$2" 2>&1) || fail "package: dpkg -i of the next version ($round) failed:"$'\n'"$out"
    after=$(snapshot "$door"; stat -c '%n %U %G %a' "$door"/* | LC_ALL=C sort)
    [ "$before" = "$after" ] ||
      fail "package: after the $round the door directory differs:"$'\n'"$(diff <(echo "$before") <(echo "$after") || true)"
  done
  out=$(run_session 'InstalledDoor.*' GALEVIEW_DOOR_COMMAND="$t/deb-door.sh" GALEVIEW_DOOR_DROPFILE="$t/bbs/node1/door.sys") ||
    fail "package: the door runs no session after the upgrade:"$'\n'"$out"
  out=$(update_runs /usr/bin/galeview "$door" "$url" galeview) || fail "package: after the upgrade $out"
  stop_feed
  out=$(dpkg --purge galeview 2>&1) || fail "package: dpkg --purge failed:"$'\n'"$out"
  if [ "$(system_state)" != "$state" ]; then
    fail "package: the system after the purge is not as before the install:"$'\n'"$(diff <(echo "$state") <(system_state) || true)"
  else
    echo "check-dist: package: installed, upgraded and re-installed keeping the door directory byte for byte, the door and the update run, and purge leaves the system as before"
  fi
  rm -rf "$t"
}

# A package of another architecture this machine takes as multiarch (arm64,
# armhf): dpkg installs it with that architecture's libraries, its door runs
# under qemu-user, and purge leaves the system as it was.
check_install_foreign_deb() {  # DEB ARCH
  local deb=$1 arch=$2 out state qemu
  case "$arch" in arm64) qemu=qemu-aarch64 ;; armhf) qemu=qemu-arm ;; *) return ;; esac
  state=$(system_state)
  if ! out=$(dpkg -i "$deb" 2>&1); then fail "package: dpkg -i $(basename "$deb") failed:"$'\n'"$out"; return; fi
  [ -f /var/lib/galeview/door/city.dat ] || fail "package: $(basename "$deb") made no door directory"
  out=$(cd /var/lib/galeview/door && "$qemu" /usr/bin/galeview --check --line stdio --node 1 --dropfile "$fixture" 2>&1 </dev/null) &&
    grep -Eq "^ +Data files +all [0-9]+ found" <<<"$out" || fail "package: the $arch door does not start:"$'\n'"$out"
  out=$(dpkg --purge galeview 2>&1) || fail "package: dpkg --purge failed:"$'\n'"$out"
  if [ "$(system_state)" != "$state" ]; then
    fail "package: the system after the purge of $(basename "$deb") is not as before:"$'\n'"$(diff <(echo "$state") <(system_state) || true)"
  else
    echo "check-dist: $(basename "$deb"): installed beside this machine's $arch libraries, the door starts under $qemu, purge leaves the system as before"
  fi
}

# Whether packages may be installed on this machine for the checks.
may_install_debs() {
  [ "${GALEVIEW_DEB_INSTALL:-1}" != 0 ] && [ "$(id -u)" -eq 0 ] && [ "$(dpkg --print-architecture)" = amd64 ] &&
    ! dpkg-query -W -f='${Status}' galeview 2>/dev/null | grep -q installed
}

x86_archive="" x86_deb="" foreign_debs=()
for archive in "$@"; do
  file=$(basename "$archive")
  case "$file" in
    *.deb) check_deb "$archive"
           case "$file" in *_amd64.deb) x86_deb=$archive ;; *) foreign_debs+=("$archive") ;; esac ;;
    *.tar.gz) check_archive "$archive" "${file%.tar.gz}"; case "$file" in *-linux-x86_64.tar.gz) x86_archive=$archive ;; esac ;;
    *.zip) check_archive "$archive" "${file%.zip}" ;;
    *) echo "check-dist: $archive: not an archive or a package" >&2; exit 1 ;;
  esac
done

if [ -n "${GALEVIEW_NEXT:-}" ]; then
  next_archive=$(ls "$GALEVIEW_NEXT"/galeview-*-linux-x86_64.tar.gz 2>/dev/null | head -n 1)
  next_deb=$(ls "$GALEVIEW_NEXT"/galeview_*_amd64.deb 2>/dev/null | head -n 1)
  if [ -n "$x86_archive" ] && [ -n "$next_archive" ]; then check_upgrade_archive "$x86_archive" "$next_archive"; fi
  if [ -n "$x86_deb" ] && [ -n "$next_deb" ]; then
    if may_install_debs; then check_upgrade_deb "$x86_deb" "$next_deb"
    else echo "check-dist: package: not installed here (needs root on amd64 without a galeview package; GALEVIEW_DEB_INSTALL=0 leaves it out)"
    fi
  fi
fi
for deb in "${foreign_debs[@]}"; do
  arch=$(dpkg-deb -f "$deb" Architecture)
  if may_install_debs && dpkg --print-foreign-architectures | grep -qx "$arch"; then check_install_foreign_deb "$deb" "$arch"; fi
done
exit $failed
