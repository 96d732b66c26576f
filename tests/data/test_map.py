"""The map screen: shown as one block, drawn on the one-degree grid that the
door's marks use, land and sea where they belong."""
import math
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ansi_screen  # noqa: E402

WATER = 1        # blue
BLOCKS = {0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xFE, 0xF9}


def map_cell(lat, lon_west):
    return math.floor(41 - lat), math.floor(101 - lon_west)


def colours_seen(cell):
    byte, fg, bg = cell
    seen = {bg}
    if byte in BLOCKS:
        seen.add(fg)
    return seen


class MapScreen(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.data = ansi_screen.read('usmapg.ans')
        cls.screen = ansi_screen.block_screen('usmapg.ans')

    def test_shown_as_one_block_that_fits_one_string(self):
        self.assertTrue(ansi_screen.moves_cursor(self.data),
                        'the door would page the map line by line')
        self.assertLess(len(b''.join(ansi_screen.lines_of(self.data))), 32767)

    def test_every_row_places_itself(self):
        # the door drops the line ends, so each line must start with a cursor position
        for n, line in enumerate(ansi_screen.lines_of(self.data), start=1):
            self.assertIn(b'\x1b[%d;1H' % n, line[:12], 'line %d' % n)

    def test_never_scrolls(self):
        self.assertFalse(self.screen.scrolled)
        self.assertLessEqual(self.screen.max_row, 22)
        self.assertFalse(self.screen.last_cell_written)

    def test_whole_grid_is_drawn(self):
        missing = [(r, c) for r in range(1, 22) for c in range(1, 72)
                   if (r, c) not in self.screen.cells]
        self.assertEqual(missing, [])

    def test_land_and_sea_where_they_belong(self):
        land = [('Miami', 25.78, 80.21), ('New Orleans', 29.95, 90.07), ('Houston', 29.78, 95.39),
                ('Tampa', 27.95, 82.46), ('Charleston', 32.78, 79.93), ('Havana', 23.13, 82.38),
                ('Atlanta', 33.75, 84.39), ('Dallas', 32.78, 96.80)]
        sea = [('25N 70W', 25.0, 70.0), ('27N 90W', 27.0, 90.0), ('35N 50W', 35.0, 50.0),
               ('22N 60W', 22.0, 60.0), ('Gulf 25N 87W', 25.0, 87.0)]
        for name, lat, lon in land:
            with self.subTest(name):
                seen = colours_seen(self.screen.cell(*map_cell(lat, lon)))
                self.assertTrue(seen - {WATER}, '%s shows only water' % name)
        for name, lat, lon in sea:
            with self.subTest(name):
                self.assertEqual(colours_seen(self.screen.cell(*map_cell(lat, lon))), {WATER})
        for name, lat, lon in (('Atlanta', 33.75, 84.39), ('Dallas', 32.78, 96.80)):
            with self.subTest(name + ' all land'):
                self.assertNotIn(WATER, colours_seen(self.screen.cell(*map_cell(lat, lon))))

    def test_marks_stay_readable(self):
        # marks come in black or red backgrounds; the map uses neither
        bgs = {self.screen.cell(r, c)[2] for r in range(1, 22) for c in range(1, 72)}
        self.assertFalse(bgs & {0, 4}, bgs)

    def test_scales_name_the_grid(self):
        for r in range(1, 22):
            self.assertIn('%d\u00b0N' % (41 - r), self.screen.text(r, 72, 80), 'row %d' % r)
        scale = self.screen.text(22)
        for lon in range(100, 29, -10):
            col = 101 - lon
            self.assertEqual(scale[col - 1:col - 1 + len(str(lon))], str(lon), lon)


if __name__ == '__main__':
    unittest.main()
