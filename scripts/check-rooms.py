#!/usr/bin/env python3
"""Fails when a file under src/ includes a header of a room above its own.

Each folder of src/ is a room; a room may include its own headers and those
of the rooms it stands on, never one above it or beside it. The backends
(platform/posix, platform/windows) are reached only from inside the
platform, and each backend only from itself. Prints every include that
breaks the order, as FILE:LINE, and exits 1 when there is one.
"""
import os
import re
import sys

# Each room and the rooms it may include (besides its own).
BELOW = {
    'base': set(),
    'screen': {'base'},
    'line': {'screen', 'base'},
    'monitor': {'screen', 'base'},
    'platform': {'monitor', 'line', 'screen', 'base'},
    'dropfiles': {'platform', 'monitor', 'line', 'screen', 'base'},
    'doorkit': {'dropfiles', 'platform', 'monitor', 'line', 'screen', 'base'},
}
BELOW['app'] = {'doorkit'} | BELOW['doorkit']
# The application's rooms stand on the menu and session's shared state
# (app/gale.h, app/text_helpers.h) and on each other in one order only:
# waves, then cities, then storms (storm screens search cities).
BELOW['app/waves'] = {'app'} | BELOW['app']
BELOW['app/cities'] = {'app'} | BELOW['app']
BELOW['app/storms'] = {'app', 'app/cities'} | BELOW['app']
BELOW['app'] |= {'app/storms', 'app/cities', 'app/waves'}
BELOW['update'] = {'app', 'app/storms', 'app/cities', 'app/waves'} | BELOW['app']
# The door's program itself (app/main.cpp, an executable of its own over the
# app's library) stands on every room: `galeview --update` starts the update.
PROGRAM = 'app/main.cpp'
BELOW['program'] = {'update'} | BELOW['update']
BACKENDS = ('platform/posix', 'platform/windows')
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def room_of(path):
    """The room of a path relative to src/: its folder, app's rooms and the
    backends counted apart."""
    if path == PROGRAM:
        return 'program'
    parts = path.split('/')
    if len(parts) > 2 and parts[0] in ('app', 'platform'):
        return parts[0] + '/' + parts[1]
    return parts[0] if len(parts) > 1 else ''


def allowed(room, target_room):
    if target_room == room or target_room == '':
        return True
    if target_room in BACKENDS:
        return False  # only a backend's own files include its headers
    if room in BACKENDS:
        return target_room == 'platform' or target_room in BELOW['platform']
    return target_room in BELOW.get(room, set())


def main():
    src = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'src')
    src = os.path.normpath(sys.argv[1] if len(sys.argv) > 1 else src)
    problems = []
    for folder, _, names in os.walk(src):
        for name in sorted(names):
            if not name.endswith(('.h', '.cpp')):
                continue
            path = os.path.relpath(os.path.join(folder, name), src).replace(os.sep, '/')
            room = room_of(path)
            if room not in BELOW and room not in BACKENDS:
                problems.append(f'src/{path}: in no room (add its folder to {os.path.basename(__file__)})')
                continue
            with open(os.path.join(src, path), encoding='utf-8', errors='replace') as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m or not os.path.exists(os.path.join(src, m.group(1))):
                        continue  # a test's or a third party's header
                    target = room_of(m.group(1))
                    if not allowed(room, target):
                        problems.append(f'src/{path}:{number}: room {room} includes "{m.group(1)}" of room {target}')
    for p in problems:
        print(p)
    if problems:
        print(f'{len(problems)} include(s) against the rooms\' order')
        return 1
    print('every include follows the rooms\' order')
    return 0


if __name__ == '__main__':
    sys.exit(main())
