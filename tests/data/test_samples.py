"""The sample configuration files read as the door reads them."""
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ansi_screen  # noqa: E402

LEADING_NUMBER = re.compile(r'[ \t\n]*([+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)')


def read_number(text):
    """Leading blanks skipped, the longest leading decimal number, else 0."""
    m = LEADING_NUMBER.match(text)
    return float(m.group(1)) if m else 0.0


class Samples(unittest.TestCase):
    def test_sysop_cfg(self):
        lines = ansi_screen.lines_of(ansi_screen.read('sysop.cfg'))
        self.assertGreaterEqual(len(lines), 4)
        ranges = [(30, 100), (20, 40), (30, 100), (20, 40)]
        values = [read_number(line.decode('ascii')) for line in lines[:4]]
        for value, (low, high) in zip(values, ranges):
            self.assertTrue(low <= value <= high, value)
        # the sysop's mark and the storm's fall in different map cells
        cell = [(int(41 - values[i + 1]), int(101 - values[i])) for i in (0, 2)]
        self.assertNotEqual(cell[0], cell[1])

    def test_door_cfg(self):
        lines = [line.decode('ascii') for line in ansi_screen.lines_of(ansi_screen.read('galeview.cfg'))]
        self.assertTrue(lines[0].strip().upper().endswith('DOOR.SYS'))
        for line in lines[1:4]:
            self.assertTrue(line.strip(), 'BBS name and sysop names must not be empty')
        for line in lines[4:6]:
            self.assertRegex(line.strip(), r'^[1-9]\d*$')


if __name__ == '__main__':
    unittest.main()
