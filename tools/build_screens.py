"""The alert screen menug.ans and the opening screen openg.ans.

Both are streamed to the caller as they are, after the door has cleared
the screen; every row is placed with a cursor position sequence, and
nothing is written on row 23 (the door's pause line) or in column 80.
"""
import screen

RED = 4


def alert_screen(path):
    """The labels and red slots of the six alert fields; the door prints the
    fields themselves (black on red) at rows 4, 8, 12, 16 column 51, row 8
    column 4 and row 8 column 27, and waits for the choice at row 19 column 6."""
    s = screen.Canvas()
    s.fill(1, 1, 79, 1)
    s.centre(1, 'Galeview  \u2219  Storm Alert', 15, 1)
    # right: the storm
    s.box(2, 49, 18, 78, 8, title='The Storm', title_fg=14)
    for row, label in ((4, 'Class'), (8, 'Name'), (12, 'Distance from you, miles'),
                       (16, 'It lies from you')):
        s.put(row - 1, 51, label, 11)
        s.fill(row, 51, 26, RED)
    # left: bearing angle
    s.box(6, 2, 10, 19, 8, title='Bearing', title_fg=14)
    s.put(7, 4, 'angle, degrees', 11)
    s.fill(8, 4, 14, RED)
    s.put(9, 4, 'from east-west', 7)
    # middle: alert level
    s.box(6, 23, 10, 47, 8, title='Alert Level', title_fg=14)
    s.put(7, 27, 'for your position', 11)
    s.fill(8, 27, 19, RED)
    s.put(9, 27, 'scale at the foot', 7)
    s.put(3, 3, 'Storm tracking results', 15)
    s.put(4, 3, 'for the storm you entered.', 7)
    # the choices
    s.box(12, 2, 17, 47, 8, title='Choices', title_fg=14)
    for row, key, text in ((13, '1', 'Legend and storm map'), (14, '2', 'Projected track'),
                           (15, '3', 'Main menu')):
        s.put(row, 5, '[', 8)
        s.put(row, 6, key, 15)
        s.put(row, 7, ']', 8)
        s.put(row, 9, text, 11)
    s.put(16, 5, 'Type the number; no Enter needed.', 7)
    s.put(19, 2, '\u2500\u2500\u00BB', 14)
    s.fill(19, 6, 1, RED)
    s.put(19, 8, '\u00AB your choice', 7)
    # the alert scale
    s.put(20, 2, 'Alert scale, by the storm\'s distance from you in miles:', 3)
    scale = [(21, 3, 'GREEN', 10, 'over 500'), (21, 25, 'STAND BY', 14, '350 to 500'),
             (21, 50, 'WATCH', 14, '250 to 350'), (22, 3, 'WARNING', 12, '125 to 250'),
             (22, 25, 'SEEK SHELTER', 12, 'under 125')]
    for row, col, name, fg, text in scale:
        s.put(row, col, name, fg)
        s.put(row, col + len(name) + 1, text, 7)
    s.put(22, 50, 'Watch/Warning: TS & hurricanes', 7)
    return screen.write_lines(path, s.lines())


# A 5 x 7 letter font for the title, drawn two pixel rows per screen row
# with half blocks.
FONT = {
    'G': ['.###.', '#...#', '#....', '#.###', '#...#', '#...#', '.###.'],
    'A': ['.###.', '#...#', '#...#', '#####', '#...#', '#...#', '#...#'],
    'L': ['#....', '#....', '#....', '#....', '#....', '#....', '#####'],
    'E': ['#####', '#....', '#....', '####.', '#....', '#....', '#####'],
    'V': ['#...#', '#...#', '#...#', '#...#', '.#.#.', '.#.#.', '..#..'],
    'I': ['.###.', '..#..', '..#..', '..#..', '..#..', '..#..', '.###.'],
    'W': ['#...#', '#...#', '#...#', '#.#.#', '#.#.#', '##.##', '#...#'],
}
HALVES = {(False, False): ' ', (True, False): '\u2580', (False, True): '\u2584', (True, True): '\u2588'}


def big_text(word):
    """Screen rows (strings) of the word in the title font, letters 2 apart."""
    pixels = ['', '', '', '', '', '', '', '']
    for ch in word:
        for i in range(7):
            pixels[i] += FONT[ch][i] + '..'
    pixels[7] = '.' * len(pixels[0])
    rows = []
    for k in range(4):
        top, bottom = pixels[2 * k], pixels[2 * k + 1]
        rows.append(''.join(HALVES[(t == '#', b == '#')] for t, b in zip(top, bottom)).rstrip())
    return rows


def opening_screen(path, version, places, storms, first_year, last_year):
    s = screen.Canvas()
    s.put(2, 1, '\u2550' * 79, 1)
    rows = big_text('GALEVIEW')
    width = max(len(r) for r in rows)
    for k, (row, fg) in enumerate(zip(rows, (15, 11, 11, 3))):
        s.put(4 + k, 1 + (79 - width) // 2, row, fg)
    s.put(9, 1, '\u2550' * 79, 1)
    s.centre(10, 'Hurricane Tracking Door', 14)
    s.centre(11, 'Version %s' % version, 7)
    s.centre(13, 'Track a storm on a map of the Gulf and Atlantic coasts, look up %s' % format(places, ','), 11)
    s.centre(14, 'places, replay %d hurricanes of %d-%d and read the safety rules.' % (storms, first_year, last_year), 11)
    s.put(16, 3, 'Data', 14)
    credits = [
        ('Storm tracks', 'NOAA National Hurricane Center, HURDAT2 (public domain)'),
        ('Map', 'Made with Natural Earth; US Census Bureau state outlines'),
        ('Places', 'US Census Bureau 2010 Gazetteer; GeoNames (see below)'),
    ]
    for k, (what, text) in enumerate(credits):
        s.put(17 + k, 3, what, 3)
        s.put(17 + k, 17, text, 7)
    s.put(20, 3, 'Contains data from GeoNames (https://www.geonames.org/), licensed under', 7)
    s.put(21, 3, 'CC BY 4.0. Full credits in CREDITS.txt.', 7)
    s.centre(22, 'For entertainment only: in a real storm, follow your National Weather Service.', 12)
    return screen.write_lines(path, s.lines())
