"""Hurricane frequencies from the HURDAT2 best tracks: hurfreq.ans (colour)
and hurfreq.asc (plain ASCII), counted here from the track data.

Both are shown line by line in pages of 21 lines, so each page below is
exactly 21 lines and the last one shorter; the colour file uses colour
sequences only, never a cursor move.

Definitions used throughout:
- a hurricane is a storm with at least one fix of status HU;
- its month is the month of its first HU fix, its category the
  Saffir-Simpson category of its highest wind;
- a US landfall is a fix with record identifier L and status HU whose
  position lies in (or within 0.3 degree of) a US state outline; a storm
  counts once per state, at its strongest landfall there. Storms with no
  landfall record at all (the seasons 1971-1982 have none at this release,
  and the 1980s only a few) get their landfalls from the track instead:
  where the line between two fixes crosses from sea onto land, at the wind
  of the last fix at sea.
"""
import json
from collections import Counter, defaultdict

import geo
import hurdat
import screen

FIRST, LAST = 1900, 2025
PAGE = 21
MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec']
MONTH_ROWS = [('Jan-Apr', (1, 2, 3, 4))] + [(MONTHS[m - 1], (m,)) for m in range(5, 13)]
STATE_NAMES = {}


def hurricanes(storms):
    return [s for s in storms if FIRST <= s.year <= LAST and any(f.status == 'HU' for f in s.fixes)]


def first_hurricane_month(storm):
    return int(next(f.date for f in storm.fixes if f.status == 'HU')[4:6])


def peak_category(storm):
    return hurdat.category(max(f.wind for f in storm.fixes))


class States:
    def __init__(self, outlines_path):
        src = json.load(open(outlines_path))
        self.land = geo.Shape(src['land'])
        self.shapes = [(s['code'], geo.Shape(s['polygons'])) for s in src['states']]
        for s in src['states']:
            STATE_NAMES[s['code']] = s['name']

    def at(self, lat, lon_west):
        x = -lon_west
        for d in (0.0, 0.1, 0.2, 0.3):
            for dx, dy in ((0, 0), (d, 0), (-d, 0), (0, d), (0, -d), (d, d), (-d, d), (d, -d), (-d, -d)):
                for code, shape in self.shapes:
                    if shape.inside_row(lat + dy, [x + dx])[0]:
                        return code
                if d == 0.0:
                    break
        return None


    def on_land(self, lat, lon_west):
        return self.land.inside_row(lat, [-lon_west])[0]


def recorded_landfalls(storm):
    """(lat, west lon, knots) of the storm's landfall records at hurricane status."""
    return [(f.lat, f.lon, f.wind) for f in storm.fixes if f.record == 'L' and f.status == 'HU']


def track_landfalls(storm, states):
    """Coast crossings of the track, for storms without landfall records:
    between a fix at sea and the next fix on land, the crossing point found by
    halving the segment, with the wind of the fix at sea."""
    found = []
    for a, b in zip(storm.fixes, storm.fixes[1:]):
        if states.on_land(a.lat, a.lon) or not states.on_land(b.lat, b.lon):
            continue
        lo, hi = 0.0, 1.0
        for _ in range(12):
            mid = (lo + hi) / 2
            if states.on_land(a.lat + (b.lat - a.lat) * mid, a.lon + (b.lon - a.lon) * mid):
                hi = mid
            else:
                lo = mid
        wind = a.wind
        if wind >= 64:
            found.append((a.lat + (b.lat - a.lat) * hi, a.lon + (b.lon - a.lon) * hi, wind))
    return found


def us_landfalls(hurr, states):
    """{state: {storm id: strongest landfall category}}"""
    out = defaultdict(dict)
    for s in hurr:
        has_records = any(f.record == 'L' for f in s.fixes)
        points = recorded_landfalls(s) if has_records else track_landfalls(s, states)
        for lat, lon, wind in points:
            code = states.at(lat, lon)
            if code:
                cat = hurdat.category(wind)
                out[code][s.id] = max(out[code].get(s.id, 0), cat)
    return out


def figures(hurdat_path, outlines_path):
    storms = hurdat.read(hurdat_path)
    hurr = hurricanes(storms)
    land = us_landfalls(hurr, States(outlines_path))
    return {
        'hurricanes': len(hurr),
        'years': LAST - FIRST + 1,
        'by_month': Counter(first_hurricane_month(s) for s in hurr),
        'by_category': Counter(peak_category(s) for s in hurr),
        'by_decade': Counter(s.year // 10 * 10 for s in hurr),
        'major_by_decade': Counter(s.year // 10 * 10 for s in hurr if peak_category(s) >= 3),
        'landfalls': land,
        'us_by_decade': Counter(int(sid[4:8]) // 10 * 10 for sid in {i for d in land.values() for i in d}),
        'us_storms': len({i for d in land.values() for i in d}),
    }


class Page:
    """Lines of one page, each a list of (text, colour) pieces."""

    def __init__(self):
        self.lines = []

    def add(self, *pieces):
        self.lines.append(list(pieces))


def bar(n, most, width):
    return round(width * n / most) if most else 0


def pages(fig):
    total = fig['hurricanes']
    span = '%d-%d' % (FIRST, LAST)
    out = []

    p = Page()
    p.add(('Atlantic Hurricane Frequencies'.center(79), 'title'))
    p.add((' Counted from the NOAA HURDAT2 best tracks, seasons %s (%d years).' % (span, fig['years']), 7))
    p.add(('', 7))
    p.add((' Hurricanes by the month they first reached hurricane strength', 14))
    most = max(fig['by_month'].values())
    for label, months in MONTH_ROWS:
        n = sum(fig['by_month'][m] for m in months)
        p.add(('  %-7s %4d %5.1f%% ' % (label, n, 100.0 * n / total), 11), ('#' * bar(n, most, 50), 'bar'))
    p.add(('', 7))
    p.add((' Hurricanes by their strongest Saffir-Simpson category', 14))
    most = max(fig['by_category'].values())
    winds = {1: '74-95', 2: '96-110', 3: '111-129', 4: '130-156', 5: '157 up'}
    for cat in range(1, 6):
        n = fig['by_category'][cat]
        p.add(('  Cat %d %-7s mph %4d %5.1f%% ' % (cat, winds[cat], n, 100.0 * n / total), 11), ('#' * bar(n, most, 40), 'bar'))
    major = sum(fig['by_category'][c] for c in (3, 4, 5))
    p.add((' %d hurricanes in all; %d of them major (Category 3 or more).' % (total, major), 15))
    out.append(p)

    p = Page()
    p.add((('US Hurricane Landfalls by State, %s' % span).center(79), 'title'))
    p.add((' A hurricane counts once for each state where its center came ashore, at its', 7))
    p.add((' strongest landfall there. Coasts north of 43 N (Maine) are not counted.', 7))
    p.add(('  State            Hurricanes  Cat1 Cat2 Cat3 Cat4 Cat5   About one every', 14))
    ranked = sorted(fig['landfalls'].items(), key=lambda kv: (-len(kv[1]), kv[0]))
    shown = ranked[:PAGE - 6]
    for code, hits in shown:
        cats = Counter(hits.values())
        every = fig['years'] / len(hits)
        p.add(('  %-16s %6d     ' % (STATE_NAMES[code], len(hits)), 11),
              (' '.join('%4d' % cats[c] for c in range(1, 6)), 15),
              ('   %5.1f years' % every, 11))
    rest = ranked[PAGE - 6:]
    if rest:
        p.add(('  Also: ' + ', '.join('%s %d' % (STATE_NAMES[c], len(h)) for c, h in rest), 7))
    while len(p.lines) < PAGE - 1:
        p.add(('', 7))
    p.add((' %d hurricanes came ashore in the United States in %d years.' % (fig['us_storms'], fig['years']), 15))
    out.append(p)

    p = Page()
    p.add((('Hurricanes by Decade, %s' % span).center(79), 'title'))
    p.add(('', 7))
    p.add(('  Decade   Hurricanes   Major   US landfalls', 14))
    most = max(fig['by_decade'].values())
    for dec in range(FIRST // 10 * 10, LAST + 1, 10):
        n = fig['by_decade'][dec]
        label = '%ds' % dec if dec + 9 <= LAST else '%d-%02d' % (dec, LAST % 100)
        p.add(('  %-8s %7d %9d %10d    ' % (label, n, fig['major_by_decade'][dec], fig['us_by_decade'][dec]), 11),
              ('#' * bar(n, most, 30), 'bar'))
    p.add(('', 7))
    p.add((' Early decades may miss storms that never met a ship or a coast:', 7))
    p.add((' satellites watch the whole ocean only since the 1960s.', 7))
    out.append(p)
    return out


def render(pgs, colour):
    lines = []
    for i, p in enumerate(pgs):
        body = list(p.lines)
        last = i == len(pgs) - 1
        assert len(body) == PAGE or (last and len(body) < PAGE), (i, len(body))
        for pieces in body:
            text = ''
            width = 0
            for s, c in pieces:
                width += len(s)
                if not colour:
                    text += s
                elif c == 'title':
                    text += screen.sgr(15, 1) + s
                elif c == 'bar':
                    text += screen.sgr(12, 0) + s.replace('#', '\u2584')
                else:
                    text += screen.sgr(c, 0) + s
            assert width <= 79, pieces
            if colour:
                text += screen.ESC + '[0m'
            lines.append(text)
    return lines


def build(hurdat_path, outlines_path, ans_path, asc_path):
    pgs = pages(figures(hurdat_path, outlines_path))
    screen.write_lines(ans_path, render(pgs, True))
    screen.write_lines(asc_path, render(pgs, False))
