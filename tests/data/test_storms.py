"""Previous storms: MENU.GVW lists files that exist, and every storm file is
a title and positions the viewer plots without an "Out Of Bounds" stop,
taken from the HURDAT2 track of that storm."""
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ansi_screen  # noqa: E402
import hurdat_reader  # noqa: E402

NAME = re.compile(r'\b([A-Z]{1,8}\.[0-9]{2})\b')
COORD = re.compile(r'^\d{2,3}\.\d{2}$')
MARKUP = set('{}^|@~`')


def listed():
    return NAME.findall(ansi_screen.read('MENU.GVW').decode('ascii'))


def find_case_insensitive(name):
    for entry in os.listdir(ansi_screen.DATA):
        if entry.upper() == name.upper():
            return os.path.join(ansi_screen.DATA, entry)
    return None


class Menu(unittest.TestCase):
    def test_fits_under_the_viewer_header(self):
        lines = ansi_screen.lines_of(ansi_screen.read('MENU.GVW'))
        # The list starts on row 6 and a blank line and the question follow it
        # by row 23: 16 lines, of which an update's block of three active
        # storms takes five.
        self.assertLessEqual(len(lines), 11)
        for line in lines:
            self.assertLessEqual(len(line), 79)
            self.assertFalse(MARKUP & set(line.decode('ascii')), line)

    def test_every_storm_file_is_listed(self):
        files = {e.upper() for e in os.listdir(ansi_screen.DATA) if NAME.fullmatch(e.upper())}
        self.assertEqual(set(listed()), files)

    def test_many_storms_every_decade(self):
        names = listed()
        self.assertGreaterEqual(len(names), 36)
        self.assertEqual(len(names), len(set(names)))
        years = set()
        for name in names:
            with open(find_case_insensitive(name), 'rb') as fh:
                years.add(int(re.search(rb' (\d{4}) ', fh.readline()).group(1)))
        for decade in range(1900, 2030, 10):
            self.assertTrue(any(decade <= y < decade + 10 for y in years), decade)


class StormFiles(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tracks = {}
        for sid, name, year, fixes in hurdat_reader.storms():
            cls.tracks.setdefault(year, []).append((name, {(lon, lat) for _, _, _, lat, lon, _ in fixes}))

    def test_listed_files_are_plottable(self):
        for name in listed():
            with self.subTest(name):
                path = find_case_insensitive(name)
                self.assertIsNotNone(path, 'missing')
                data = open(path, 'rb').read()
                self.assertTrue(data.endswith(b'\r\n'))
                lines = data.decode('ascii').split('\r\n')[:-1]
                title, coords = lines[0], lines[1:]
                self.assertLessEqual(len(title), 80)
                self.assertFalse(MARKUP & set(title))
                self.assertRegex(title, r'Category [1-5]$')
                self.assertGreater(len(coords), 4)
                self.assertEqual(len(coords) % 2, 0, 'a longitude without its latitude')
                for i in range(0, len(coords), 2):
                    self.assertRegex(coords[i], COORD)
                    self.assertRegex(coords[i + 1], COORD)
                    self.assertTrue(30 <= float(coords[i]) <= 100, coords[i])
                    self.assertTrue(20 <= float(coords[i + 1]) <= 40, coords[i + 1])

    def test_positions_come_from_the_storms_track(self):
        for name in listed():
            with self.subTest(name):
                lines = open(find_case_insensitive(name), 'rb').read().decode('ascii').split('\r\n')[:-1]
                year = int(re.search(r' (\d{4}) ', lines[0]).group(1))
                points = {(float(lines[i]), float(lines[i + 1])) for i in range(1, len(lines), 2)}
                # some storm of that year holds every position of the file
                self.assertTrue(any(points <= fixes for _, fixes in self.tracks[year]),
                                'positions not on one %d track' % year)

    def test_known_tracks(self):
        # file, a position near its landfall (west longitude, latitude)
        for name, lon, lat in (('KATRINA.05', 89.6, 29.3), ('ANDREW.92', 80.3, 25.5),
                               ('GALVESTN.00', 95.1, 29.1), ('IAN.22', 82.2, 26.7)):
            with self.subTest(name):
                lines = open(find_case_insensitive(name), 'rb').read().decode('ascii').split('\r\n')[:-1]
                pts = [(float(lines[i]), float(lines[i + 1])) for i in range(1, len(lines), 2)]
                self.assertTrue(any(abs(a - lon) <= 1 and abs(b - lat) <= 1 for a, b in pts), pts)


if __name__ == '__main__':
    unittest.main()
