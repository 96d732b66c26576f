"""Previous storm tracks: one file per storm and the list MENU.GVW.

A storm file is its title line, then for each position a longitude line
(degrees west) and a latitude line (degrees north). The viewer stops at the
first position outside 30-100 W or 20-40 N, so each file holds the longest
unbroken stretch of the track inside that box. Positions that fall in the
same map cell as the one before add nothing to the map and are left out
(each one plotted also rings the caller's bell).
"""
import os

import hurdat

LON_RANGE = (30.0, 100.0)
LAT_RANGE = (20.0, 40.0)

# File name, HURDAT2 id or (name, year), title name. File names are DOS
# 8.3 names: the storm's name and the season's last two digits.
STORMS = [
    ('GALVESTN.00', 'AL011900', 'Galveston Hurricane'),
    ('GRANDISL.09', 'AL091909', 'Grand Isle Hurricane'),
    ('GALVESTN.15', 'AL021915', 'Galveston Hurricane'),
    ('NEWORLNS.15', 'AL061915', 'New Orleans Hurricane'),
    ('KEYWEST.19', 'AL021919', 'Florida Keys Hurricane'),
    ('MIAMI.26', 'AL071926', 'Great Miami Hurricane'),
    ('OKEECHOB.28', 'AL041928', 'Okeechobee Hurricane'),
    ('LABORDAY.35', 'AL031935', 'Labor Day Hurricane'),
    ('NEWENGLD.38', 'AL061938', 'New England Hurricane'),
    ('GREATATL.44', 'AL071944', 'Great Atlantic Hurricane'),
    ('FTLAUDER.47', 'AL041947', 'Fort Lauderdale Hurricane'),
] + [(name[:8] + '.' + str(year)[2:], (name, year), 'Hurricane ' + name.title()) for name, year in [
    ('HAZEL', 1954), ('AUDREY', 1957), ('DONNA', 1960), ('CARLA', 1961), ('BETSY', 1965),
    ('CAMILLE', 1969), ('AGNES', 1972), ('DAVID', 1979), ('FREDERIC', 1979),
    ('ALLEN', 1980), ('ALICIA', 1983), ('GLORIA', 1985), ('GILBERT', 1988), ('HUGO', 1989),
    ('ANDREW', 1992), ('OPAL', 1995), ('FRAN', 1996), ('GEORGES', 1998), ('FLOYD', 1999),
    ('ISABEL', 2003), ('CHARLEY', 2004), ('FRANCES', 2004), ('IVAN', 2004), ('JEANNE', 2004),
    ('KATRINA', 2005), ('RITA', 2005), ('WILMA', 2005), ('IKE', 2008), ('IRENE', 2011),
    ('SANDY', 2012), ('MATTHEW', 2016), ('HARVEY', 2017), ('IRMA', 2017), ('MARIA', 2017),
    ('FLORENCE', 2018), ('MICHAEL', 2018), ('DORIAN', 2019), ('LAURA', 2020), ('IDA', 2021),
    ('IAN', 2022), ('IDALIA', 2023), ('BERYL', 2024), ('HELENE', 2024), ('MILTON', 2024),
    ('MELISSA', 2025)]]

# MENU.GVW groups the storms by category, strongest first, each group oldest
# first in rows of MENU_PER_ROW names, under a "Cat 5" label. That keeps the
# whole list to MENU_MAX_LINES lines: the viewer shows 16 lines of MENU.GVW
# between its heading and its question, and `galeview --update` puts its
# block of active storms above the list (five lines for three storms).
MENU_PER_ROW = 6
MENU_CELL = 12  # the longest 8.3 name and a blank
MENU_LABEL = 'Cat %d  '
MENU_MAX_LINES = 11
MENU_MAX_WIDTH = 79  # column 80 would wrap on some terminals


def find(storms, key):
    for s in storms:
        if (isinstance(key, str) and s.id == key) or (isinstance(key, tuple) and (s.name, s.year) == key):
            return s
    raise KeyError(key)


def inside(fix):
    return LON_RANGE[0] <= fix.lon <= LON_RANGE[1] and LAT_RANGE[0] <= fix.lat <= LAT_RANGE[1]


def longest_stretch(fixes):
    best, run = [], []
    for f in fixes:
        if inside(f):
            run.append(f)
            if len(run) > len(best):
                best = list(run)
        else:
            run = []
    return best


def cell(fix):
    # the map cell rule: row = floor(41 - lat), column = floor(101 - lon)
    import math
    return math.floor(41 - fix.lat), math.floor(101 - fix.lon)


def title(storm, label):
    peak = max(f.wind for f in storm.fixes)
    cat = hurdat.category(peak)
    return '%s %d - peak %d mph, Category %d' % (label, storm.year, hurdat.mph(peak), cat)


def storm_lines(storm, label):
    lines = [title(storm, label)]
    last = None
    for f in longest_stretch(storm.fixes):
        if cell(f) == last:
            continue
        last = cell(f)
        lines.append('%.2f' % f.lon)
        lines.append('%.2f' % f.lat)
    return lines


def write_all(hurdat_path, out_dir):
    storms = hurdat.read(hurdat_path)
    entries = []
    for filename, key, label in STORMS:
        s = find(storms, key)
        lines = storm_lines(s, label)
        with open(os.path.join(out_dir, filename), 'wb') as fh:
            fh.write(''.join(line + '\r\n' for line in lines).encode('ascii'))
        peak = max(f.wind for f in s.fixes)
        entries.append((filename, s.year, hurdat.category(peak)))
    menu = menu_lines(entries)
    with open(os.path.join(out_dir, 'MENU.GVW'), 'wb') as fh:
        fh.write(''.join(line + '\r\n' for line in menu).encode('ascii'))
    return entries


def menu_lines(entries):
    """The list of (file name, year, category) as MENU.GVW shows it."""
    menu = []
    for cat in sorted({c for _, _, c in entries}, reverse=True):
        names = [f for f, _, c in sorted(entries, key=lambda e: e[1]) if c == cat]
        for i in range(0, len(names), MENU_PER_ROW):
            label = MENU_LABEL % cat if i == 0 else ' ' * len(MENU_LABEL % cat)
            cells = [n.ljust(MENU_CELL) for n in names[i:i + MENU_PER_ROW]]
            menu.append((label + ''.join(cells)).rstrip())
    if len(menu) > MENU_MAX_LINES or any(len(line) > MENU_MAX_WIDTH for line in menu):
        raise ValueError('MENU.GVW does not fit the viewer: %d lines' % len(menu))
    return menu
