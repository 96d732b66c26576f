"""city.dat: 52-byte records (name 40, longitude 6, latitude 6), upper case,
co-ordinates as ##.## text the storm entry accepts, sorted for the search;
cities.ans agrees with it."""
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ansi_screen  # noqa: E402

NUMBER = re.compile(r'^\d{2,3}\.\d{2} *$')
US_SUFFIX = re.compile(r', [A-Z]{2}$')


def records():
    data = ansi_screen.read('city.dat')
    return data, [data[i:i + 52] for i in range(0, len(data), 52)]


class CityDatabase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.data, cls.records = records()
        cls.places = {}
        for rec in cls.records:
            text = rec.decode('ascii')
            cls.places[text[:40].rstrip()] = (text[40:46], text[46:52])

    def test_fixed_records(self):
        self.assertEqual(len(self.data) % 52, 0)
        self.assertGreater(len(self.records), 4000)
        for rec in self.records:
            self.assertTrue(all(32 <= b < 127 for b in rec), rec)
            text = rec.decode('ascii')
            self.assertEqual(text, text.upper(), text)
            self.assertNotEqual(text[0], ' ', text)
        self.assertEqual(len(self.places), len(self.records), 'duplicate names')

    def test_coordinates_read_as_numbers_in_range(self):
        for name, (lon, lat) in self.places.items():
            with self.subTest(name):
                self.assertRegex(lon, NUMBER)
                self.assertRegex(lat, NUMBER)
                lon, lat = float(lon), float(lat)
                if US_SUFFIX.search(name) and not name.endswith((', PR', ', VI')):
                    # US places are the ones the storm entry can take
                    self.assertTrue(30 <= lon <= 100 and 20 <= lat <= 40, (lon, lat))
                else:
                    # islands reach below the map, down to Jamaica and Puerto Rico
                    self.assertTrue(59 <= lon <= 100 and 17 <= lat <= 33, (lon, lat))

    def test_known_places(self):
        # name, longitude, latitude (to within a tenth of a degree)
        for name, lon, lat in (('MIAMI, FL', 80.2, 25.8), ('NEW ORLEANS, LA', 90.0, 30.0),
                               ('HOUSTON, TX', 95.4, 29.8), ('CHARLESTON, SC', 79.9, 32.8),
                               ('HAVANA, CUBA', 82.4, 23.1), ('HAMILTON, BERMUDA', 64.8, 32.3),
                               ('NASSAU, BAHAMAS', 77.3, 25.1), ('SAN JUAN, PR', 66.1, 18.5),
                               ('BROOKHAVEN, GA', 84.3, 33.9),
                               ('VERACRUZ, VERACRUZ, MEXICO', 96.1, 19.2)):
            with self.subTest(name):
                self.assertIn(name, self.places)
                got_lon, got_lat = map(float, self.places[name])
                self.assertAlmostEqual(got_lon, lon, delta=0.1)
                self.assertAlmostEqual(got_lat, lat, delta=0.1)

    def test_alphabetical_by_place(self):
        keys = [rec[:40].decode('ascii').rstrip().partition(',') for rec in self.records]
        self.assertEqual(keys, sorted(keys))

    def test_coastal_screen_agrees(self):
        text = ansi_screen.stream_screen('cities.ans')
        rows = '\n'.join(text.text(r) for r in range(1, 23))
        for name, display in (('MIAMI, FL', 'Miami'), ('HAVANA, CUBA', 'Havana'),
                              ('NEW ORLEANS, LA', 'New Orleans')):
            lon, lat = (v.strip() for v in self.places[name])
            self.assertRegex(rows, r'%s[A-Z ]* +%s %s' % (display, re.escape(lon), re.escape(lat)))


if __name__ == '__main__':
    unittest.main()
