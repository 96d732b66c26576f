#!/usr/bin/env python3
"""Adds one city to a door directory's city.dat with the door's city editor,
as a sysop would at a terminal: add_city_with_editor.py PROGRAM DOOR_DIR NAME
LONGITUDE LATITUDE. The editor runs on a pseudo-terminal of its own; each
answer is typed once its prompt is on the screen. Exits with the editor's
status (1 when a prompt does not come within a minute)."""
import os
import pty
import re
import select
import sys
import time

program, door, name, longitude, latitude = sys.argv[1:6]
# Escape sequences of the curses screen left out, so prompts read as text.
ESCAPES = re.compile(rb"\x1b(\[[0-9;?]*[A-Za-z]|[()][A-Z0-9]|[=>])")
steps = [(b"[5] Quit", b"1"), (b"City AND State", name.encode()), (b"Longitude", longitude.encode()),
         (b"Lattitude", latitude.encode()), (b"Another", b"N"), (b"[5] Quit", b"5")]

pid, fd = pty.fork()
if pid == 0:
    os.chdir(door)
    os.environ["TERM"] = "xterm"
    os.execv(program, [program, "EDITOR"])

deadline = time.time() + 60
for want, answer in steps:
    seen = b""
    while want not in ESCAPES.sub(b"", seen):
        if time.time() > deadline:
            print("add_city_with_editor: no %r on the screen: %r" % (want, seen[-300:]), file=sys.stderr)
            os.kill(pid, 9)
            sys.exit(1)
        if select.select([fd], [], [], 1)[0]:
            try:
                seen += os.read(fd, 4096)
            except OSError:
                print("add_city_with_editor: the editor ended early", file=sys.stderr)
                sys.exit(1)
    os.write(fd, answer + b"\r")
while True:
    try:
        if select.select([fd], [], [], 1)[0] and not os.read(fd, 4096):
            break
    except OSError:
        break
sys.exit(os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1]))
