"""The frequency screens agree with a count made here from the HURDAT2 text."""
import os
import re
import sys
import unittest
from collections import Counter

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ansi_screen  # noqa: E402
import hurdat_reader  # noqa: E402

MONTHS = {'Jan-Apr': (1, 2, 3, 4), 'May': (5,), 'Jun': (6,), 'Jul': (7,), 'Aug': (8,),
          'Sep': (9,), 'Oct': (10,), 'Nov': (11,), 'Dec': (12,)}


def saffir_simpson(knots):
    return 5 if knots >= 137 else 4 if knots >= 113 else 3 if knots >= 96 else \
        2 if knots >= 83 else 1 if knots >= 64 else 0


class Frequencies(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.text = ansi_screen.read('hurfreq.asc').decode('ascii')
        first, last = map(int, re.search(r'seasons (\d{4})-(\d{4})', cls.text).groups())
        cls.first, cls.last = first, last
        cls.hurricanes = [(year, fixes) for _, _, year, fixes in hurdat_reader.storms()
                          if first <= year <= last and any(f[2] == 'HU' for f in fixes)]

    def test_period(self):
        self.assertEqual((self.first, self.last), (1900, 2025))
        self.assertIn('(%d years)' % (self.last - self.first + 1), self.text)

    def test_by_month(self):
        counted = Counter(int(next(f[0] for f in fixes if f[2] == 'HU')[4:6]) for _, fixes in self.hurricanes)
        shown = dict(re.findall(r'^  (Jan-Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) +(\d+) ', self.text, re.M))
        self.assertEqual(set(shown), set(MONTHS))
        for label, months in MONTHS.items():
            self.assertEqual(int(shown[label]), sum(counted[m] for m in months), label)

    def test_by_category_and_total(self):
        counted = Counter(saffir_simpson(max(f[5] for f in fixes)) for _, fixes in self.hurricanes)
        shown = {int(c): int(n) for c, n in re.findall(r'^  Cat (\d) .*? mph +(\d+) ', self.text, re.M)}
        self.assertEqual(shown, {c: counted[c] for c in range(1, 6)})
        total, major = map(int, re.search(r'(\d+) hurricanes in all; (\d+) of them major', self.text).groups())
        self.assertEqual(total, len(self.hurricanes))
        self.assertEqual(major, counted[3] + counted[4] + counted[5])

    def test_by_decade(self):
        all_ = Counter(y // 10 * 10 for y, _ in self.hurricanes)
        major = Counter(y // 10 * 10 for y, fixes in self.hurricanes if max(f[5] for f in fixes) >= 96)
        rows = re.findall(r'^  (\d{4})(?:s|-\d\d) +(\d+) +(\d+) +(\d+)', self.text, re.M)
        self.assertEqual([int(r[0]) for r in rows], list(range(1900, 2030, 10)))
        for decade, n, m, _ in rows:
            self.assertEqual((int(n), int(m)), (all_[int(decade)], major[int(decade)]), decade)

    def test_landfalls_by_state_add_up(self):
        rows = re.findall(r'^  ([A-Z][a-z]+(?: [A-Z][a-z]+)?) +(\d+) +(\d+) +(\d+) +(\d+) +(\d+) +(\d+) +([\d.]+) years',
                          self.text, re.M)
        self.assertGreater(len(rows), 8)
        self.assertEqual(rows[0][0], 'Florida')
        years = self.last - self.first + 1
        for name, n, *cats, every in rows:
            self.assertEqual(int(n), sum(map(int, cats)), name)
            self.assertAlmostEqual(float(every), years / int(n), delta=0.06)
        # hurricanes with a landfall record on the peninsula (south of 29 N, where
        # no other state lies) are all among Florida's
        peninsula = sum(1 for y, fixes in self.hurricanes
                        if any(f[1] == 'L' and f[2] == 'HU' and 24.4 <= f[3] <= 29.0 and 80.0 <= f[4] <= 83.0
                               for f in fixes))
        self.assertGreater(peninsula, 30)
        self.assertGreaterEqual(int(rows[0][1]), peninsula)


if __name__ == '__main__':
    unittest.main()
