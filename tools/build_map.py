"""The map screen, usmapg.ans, on the door's one-degree grid.

Screen row r (1..21) holds latitudes above 40-r up to 41-r degrees north;
screen column c (1..71) holds longitudes above 100-c up to 101-c degrees
west. Every cell is sampled on an 8 x 8 grid of points; each quarter of the
cell becomes land or water, and the cell is drawn as a blank, a half block
or (for islands too small to fill a quarter) a dot, in the colours of the
states or countries it shows. Columns 72-79 carry the latitude scale and
row 22 the longitude scale; row 23 is left to the door's prompts.

The file places every row itself (cursor position sequences), because the
door shows it as one block with the line ends dropped; its first sequence,
cursor up, is what tells the door to show it that way.
"""
import json

import geo
import screen

ROWS, COLS = 21, 71
S = 8                      # samples per cell along each axis
HALF = S // 2
LAND_WEIGHT = 1.8          # land drawn from about 36% of a quarter
WATER = None

WATER_BG = 1               # blue
LAND_COLOURS = [2, 6, 7, 5]    # green, brown, grey, magenta; never black or red
BRIGHT = {2: 10, 6: 14, 7: 15, 5: 13}
LABEL_FG = {2: 15, 6: 15, 7: 0, 5: 15}
WATER_LABEL_FG = 11
SCALE_FG = 7

# Country names on their own land, longest form that fits first.
COUNTRY_LABELS = {'Mexico': ['MEXICO', 'MEX'], 'Cuba': ['CUBA'], 'Haiti': ['HAITI']}
# Names written on the water: text, latitude, west longitude of the first letter.
WATER_LABELS = [
    ('GULF OF MEXICO', 25.5, 94.5),
    ('ATLANTIC OCEAN', 27.5, 60.5),
    ('BAHAMAS', 26.5, 73.8),
    ('BERMUDA', 32.5, 63.9),
    ('CARIBBEAN SEA', 19.5, 85.5),
    ('CUBA', 20.5, 83.5),
]
def sample_lat(r, i):
    return 41.0 - r - (i + 0.5) / S


def sample_lon_east(c, j):
    return -(101.0 - c - (j + 0.5) / S)


def load_regions(path):
    src = json.load(open(path))
    land = geo.Shape(src['land'])
    regions = [('S:' + s['code'], s['code'], geo.Shape(s['polygons'])) for s in src['states']]
    for c in src['countries']:
        if c['name'] == 'United States of America':
            continue
        regions.append(('C:' + c['name'], c['name'], geo.Shape(c['polygons'])))
    return land, regions


def sample_grid(land, regions):
    """grid[y][x]: region key, or WATER, for y over rows*S and x over cols*S."""
    xs = [sample_lon_east(c, j) for c in range(1, COLS + 1) for j in range(S)]
    grid = []
    for r in range(1, ROWS + 1):
        for i in range(S):
            y = sample_lat(r, i)
            is_land = land.inside_row(y, xs)
            line = ['?' if v else WATER for v in is_land]
            for key, _, shape in regions:
                if not any(v == '?' for v in line):
                    break
                if y < shape.south or y > shape.north:
                    continue
                for x, inside in enumerate(shape.inside_row(y, xs)):
                    if inside and line[x] == '?':
                        line[x] = key
            grid.append(line)
    fill_unknown(grid)
    return grid


def fill_unknown(grid):
    """Land outside every state and country outline (the outlines are
    simplified differently) takes the nearest region's key."""
    h, w = len(grid), len(grid[0])
    frontier = [(y, x) for y in range(h) for x in range(w) if grid[y][x] not in (WATER, '?')]
    while frontier:
        nxt = []
        for y, x in frontier:
            for dy, dx in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                yy, xx = y + dy, x + dx
                if 0 <= yy < h and 0 <= xx < w and grid[yy][xx] == '?':
                    grid[yy][xx] = grid[y][x]
                    nxt.append((yy, xx))
        frontier = nxt
    for line in grid:
        for x, v in enumerate(line):
            if v == '?':
                line[x] = 'C:land'


def quarters(grid, forced):
    """Per cell: the share of each region in each quarter (TL, TR, BL, BR)."""
    cells = {}
    n = HALF * HALF
    for r in range(1, ROWS + 1):
        for c in range(1, COLS + 1):
            quads = []
            for qy in (0, 1):
                for qx in (0, 1):
                    counts = {}
                    for i in range(HALF):
                        for j in range(HALF):
                            v = grid[(r - 1) * S + qy * HALF + i][(c - 1) * S + qx * HALF + j]
                            counts[v] = counts.get(v, 0) + 1
                    share = {k: m / n for k, m in counts.items()}
                    if (r, c, qy, qx) in forced and len(share) > 1:
                        best = max((k for k in share if k is not WATER), key=share.get)
                        share = {best: 1.0}
                    quads.append(share)
            cells[(r, c)] = quads
    return cells

def dominant_land(grid, r, c):
    counts = {}
    for i in range(S):
        for j in range(S):
            v = grid[(r - 1) * S + i][(c - 1) * S + j]
            if v is not WATER:
                counts[v] = counts.get(v, 0) + 1
    return max(counts, key=counts.get) if counts else WATER


def forced_quarters(points):
    """The quarters holding the given (latitude, west longitude) points; the
    coastal cities are drawn on land whatever the land's share of the cell."""
    out = set()
    for lat, lon in points:
        r, c = int(41 - lat), int(101 - lon)
        qy = 0 if (41 - r) - lat < 0.5 else 1
        qx = 0 if (101 - c) - lon < 0.5 else 1
        out.add((r, c, qy, qx))
    return out


def colour_regions(grid):
    """Neighbouring regions get different land colours (greedy, busiest first)."""
    nbrs = {}
    h, w = len(grid), len(grid[0])
    for y in range(h):
        for x in range(w):
            a = grid[y][x]
            if a is WATER:
                continue
            nbrs.setdefault(a, set())
            for yy, xx in ((y + 1, x), (y, x + 1)):
                if yy < h and xx < w:
                    b = grid[yy][xx]
                    if b is not WATER and b != a:
                        nbrs[a].add(b)
                        nbrs.setdefault(b, set()).add(a)
    # DSatur: always colour next the region whose neighbours already use the
    # most colours; the palette is taken in order, so magenta is the last resort.
    colour = {}
    while len(colour) < len(nbrs):
        def urgency(k):
            return (len({colour[n] for n in nbrs[k] if n in colour}), len(nbrs[k]), k)
        key = max((k for k in nbrs if k not in colour), key=urgency)
        used = {colour[n] for n in nbrs[key] if n in colour}
        colour[key] = next(c for c in LAND_COLOURS if c not in used)
    return colour


# The five glyphs a cell can take, with the quarters they paint in the
# foreground colour (TL, TR, BL, BR).
GLYPHS = [(' ', (0, 0, 0, 0)), ('\u2580', (1, 1, 0, 0)), ('\u2584', (0, 0, 1, 1)),
          ('\u258C', (1, 0, 1, 0)), ('\u2590', (0, 1, 0, 1))]


def cell_look(quads, dominant, island, colour):
    """(glyph, fg, bg, kind) for one cell; kind is 'water', 'land', 'coast' or
    'island'. Of the cell's two biggest regions, the glyph and colour pair that
    paints the most of each quarter right wins; land counts LAND_WEIGHT times
    water, so a coast shows from about a third of a quarter."""
    def col(region):
        return WATER_BG if region is WATER else colour.get(region, LAND_COLOURS[0])

    def weight(region):
        return 1.0 if region is WATER else LAND_WEIGHT
    totals = {}
    for q in quads:
        for k, v in q.items():
            totals[k] = totals.get(k, 0) + v * weight(k)
    ranked = sorted(totals, key=lambda k: (-totals[k], str(k)))
    if len(ranked) == 1:
        kind = 'water' if ranked[0] is WATER else 'land'
        glyph, fg, bg = ' ', col(ranked[0]), col(ranked[0])
    else:
        a, b = ranked[0], ranked[1]
        best = None
        for glyph, mask in GLYPHS:
            for fg, bg in ((a, b), (b, a)):
                score = 0.0
                for q, m in zip(quads, mask):
                    painted = fg if m else bg
                    score += q.get(painted, 0) * weight(painted)
                if best is None or score > best[0] + 1e-9:
                    best = (score, glyph, fg, bg)
        _, glyph, fgr, bgr = best
        if glyph == ' ' or col(fgr) == col(bgr):
            kind = 'water' if bgr is WATER else 'land'
            glyph, fg, bg = ' ', col(bgr), col(bgr)
        else:
            kind, fg, bg = 'coast', col(fgr), col(bgr)
    if kind == 'water' and (dominant is not WATER or island):
        region = dominant if dominant is not WATER else island
        share = sum(sum(v for k, v in q.items() if k is not WATER) for q in quads) / 4
        dot = '\u25A0' if share >= 0.06 else '\u2219'
        return dot, BRIGHT[col(region)], WATER_BG, 'island'
    return glyph, fg, bg, kind


def islands(outlines_path):
    """Cells holding a vertex of a land outline: islands too small to be sampled."""
    src = json.load(open(outlines_path))
    found = {}
    for group in ('countries', 'states'):
        for item in src[group]:
            key = ('C:' if group == 'countries' else 'S:') + (item['name'] if group == 'countries' else item['code'])
            if key == 'C:United States of America':
                continue
            for poly in item['polygons']:
                for x, y in poly[0]:
                    r, c = int(41 - y), int(101 + x)
                    if 1 <= r <= ROWS and 1 <= c <= COLS and 40 - r < y and 100 - c < -x:
                        found.setdefault((r, c), key)
    return found

def place_labels(cells, looks):
    """Two-letter state codes and country names on whole cells of their region."""
    text = {}
    by_region = {}
    for (r, c), quads in cells.items():
        if looks[(r, c)][3] != 'land':
            continue
        main = max(quads[0], key=quads[0].get)
        if main is not WATER and all(q.get(main, 0) >= 0.5 for q in quads):
            by_region.setdefault(main, []).append((r, c))
    for key, cellset in sorted(by_region.items()):
        names = [key[2:]] if key.startswith('S:') else COUNTRY_LABELS.get(key[2:], [])
        full = set(cellset)
        for label in names:
            if place_one(label, cellset, full, text):
                break
    return text


def place_one(label, cellset, full, text):
    """Put the label on whole cells of its region, as near the region's middle
    as it fits, with a blank cell between it and a label on the same row."""
    cr = sum(r for r, _ in cellset) / len(cellset)
    cc = sum(c for _, c in cellset) / len(cellset)
    spots = []
    for r, c in cellset:
        run = [(r, c + k) for k in range(len(label))]
        if not all(p in full and p not in text for p in run):
            continue
        if any((r, c + k) in text for k in (-1, len(label))):
            continue
        mid = c + (len(label) - 1) / 2
        spots.append(((r - cr) ** 2 + (mid - cc) ** 2, r, c))
    if not spots:
        return False
    _, r, c = min(spots)
    for k, ch in enumerate(label):
        text[(r, c + k)] = ch
    return True


def place_water_labels(looks, text):
    placed = {}
    for label, lat, lon in WATER_LABELS:
        r0, c0 = int(41 - lat), int(101 - lon)
        spots = []
        for dr in range(-3, 4):
            for dc in range(-6, 7):
                r, c = r0 + dr, c0 + dc
                run = [(r, c + k) for k in range(len(label))]
                if all(1 <= rr <= ROWS and 1 <= cc <= COLS and looks[(rr, cc)][3] == 'water'
                       and (rr, cc) not in text for rr, cc in run):
                    spots.append((dr * dr * 4 + dc * dc, r, c))
        if spots:
            _, r, c = min(spots)
            for k, ch in enumerate(label):
                text[(r, c + k)] = ch
                placed[(r, c + k)] = True
    return placed


def build(outlines_path, out_path, forced_points=()):
    land, regions = load_regions(outlines_path)
    grid = sample_grid(land, regions)
    cells = quarters(grid, forced_quarters(forced_points))
    colour = colour_regions(grid)
    small = islands(outlines_path)
    looks = {rc: cell_look(q, dominant_land(grid, *rc), small.get(rc), colour)
             for rc, q in cells.items()}
    text = place_labels(cells, looks)
    water_text = place_water_labels(looks, text)

    lines = []
    for r in range(1, ROWS + 1):
        p = screen.Painter()
        p.raw((screen.ESC + '[A' if r == 1 else '') + screen.goto(r, 1))
        for c in range(1, COLS + 1):
            glyph, fg, bg, kind = looks[(r, c)]
            if (r, c) in text:
                fgl = WATER_LABEL_FG if (r, c) in water_text else LABEL_FG[bg]
                p.put(text[(r, c)], fgl, bg)
            else:
                p.put(glyph, fg if glyph != ' ' else (p.colour[0] if p.colour and p.colour[1] == bg else fg), bg)
        p.put('\u2502', 8, 0)
        p.put(' %2d\u00B0N' % (41 - r), SCALE_FG, 0)
        lines.append(p.text())
    # Longitude scale under the map: the value sits under its own column.
    scale = [' '] * 79
    for lon in range(100, 29, -5):
        c = 101 - lon
        for k, ch in enumerate('%d\u00B0' % lon):
            if c - 1 + k < len(scale):
                scale[c - 1 + k] = ch
    for k, ch in enumerate('W'):
        scale[73 + k] = ch
    p = screen.Painter()
    p.raw(screen.goto(22, 1))
    p.put(''.join(scale).rstrip(), SCALE_FG, 0)
    p.raw(screen.ESC + '[0m')
    lines.append(p.text())
    return screen.write_lines(out_path, lines)


if __name__ == '__main__':
    import sys
    build(sys.argv[1], sys.argv[2])
