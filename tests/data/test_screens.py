"""Every screen file: CP437 bytes in CR LF lines, and laid out for the way
the door shows it — streamed as it is (openg, menug, cities), line by line
in pages of 21 lines (safety, hurfreq), or as one block (the map)."""
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ansi_screen  # noqa: E402

SCREENS = ['openg.ans', 'menug.ans', 'cities.ans', 'safety.ans', 'hurfreq.ans',
           'hurfreq.asc', 'usmapg.ans']
STREAMED = ['openg.ans', 'menug.ans', 'cities.ans']
PAGED = ['safety.ans', 'hurfreq.ans', 'hurfreq.asc']
PAGE = 21
ESCAPES = re.compile(rb'\x1b\[[0-9;]*[A-Za-z]')


class AllScreens(unittest.TestCase):
    def test_cp437_in_cr_lf_lines(self):
        for name in SCREENS:
            with self.subTest(name):
                data = ansi_screen.read(name)
                self.assertTrue(data.endswith(b'\r\n'))
                self.assertEqual(data.count(b'\n'), data.count(b'\r\n'), 'bare LF')
                self.assertEqual(data.count(b'\r'), data.count(b'\r\n'), 'bare CR')
                # no control bytes besides ESC and the line ends: byte 7 would ring the bell
                controls = {b for b in data if b < 32} - {27, 13, 10}
                self.assertEqual(controls, set())
                # every escape is a complete CSI sequence
                self.assertNotIn(b'\x1b', ESCAPES.sub(b'', data))


class StreamedScreens(unittest.TestCase):
    def test_fit_above_the_pause_line(self):
        for name in STREAMED:
            with self.subTest(name):
                s = ansi_screen.stream_screen(name)
                self.assertFalse(s.scrolled)
                self.assertLessEqual(s.max_row, 22)

    def test_alert_screen_has_a_slot_for_every_field(self):
        s = ansi_screen.stream_screen('menug.ans')
        # row, column, width the slot must give the field (black on red)
        for row, col, width in ((4, 51, 19), (8, 51, 20), (12, 51, 12), (16, 51, 13),
                                (8, 4, 12), (8, 27, 17), (19, 6, 1)):
            with self.subTest(row=row, col=col):
                for c in range(col, col + width):
                    self.assertEqual(s.cell(row, c)[2], 4, 'column %d' % c)
        text = '\n'.join(s.text(r) for r in range(1, 23))
        for choice in ('1', '2', '3'):
            self.assertIn('[%s]' % choice, text)
        for label in ('Class', 'Name', 'Distance', 'Bearing', 'Alert Level'):
            self.assertIn(label, text)

    def test_opening_screen_names_itself_and_its_data(self):
        text = '\n'.join(ansi_screen.stream_screen('openg.ans').text(r) for r in range(1, 23))
        self.assertIn('Version 3.6.0', text)
        self.assertIn('GeoNames', text)
        self.assertIn('CC BY 4.0', text)


class PagedScreens(unittest.TestCase):
    def test_no_cursor_moves(self):
        for name in PAGED:
            with self.subTest(name):
                data = ansi_screen.read(name)
                self.assertFalse(ansi_screen.moves_cursor(data))
                # colour only: any sequence but SGR would upset the page layout
                for seq in ESCAPES.findall(data):
                    self.assertTrue(seq.endswith(b'm'), seq)

    def test_pages(self):
        for name in PAGED:
            with self.subTest(name):
                lines = ansi_screen.lines_of(ansi_screen.read(name))
                for n, line in enumerate(lines, start=1):
                    self.assertLessEqual(len(ESCAPES.sub(b'', line)), 79, 'line %d wraps' % n)
                # a full last page would be followed by an empty one
                self.assertNotEqual(len(lines) % PAGE, 0)
                # every page starts with its title line
                for first in range(0, len(lines), PAGE):
                    self.assertTrue(ESCAPES.sub(b'', lines[first]).strip(), 'page at line %d' % (first + 1))

    def test_plain_frequencies_are_ascii(self):
        data = ansi_screen.read('hurfreq.asc')
        self.assertNotIn(b'\x1b', data)
        self.assertTrue(all(b < 128 for b in data))

    def test_both_frequency_files_say_the_same(self):
        ans = ansi_screen.lines_of(ansi_screen.read('hurfreq.ans'))
        asc = ansi_screen.lines_of(ansi_screen.read('hurfreq.asc'))
        self.assertEqual(len(ans), len(asc))
        for a, b in zip(ans, asc):
            self.assertEqual(ESCAPES.sub(b'', a).replace(b'\xdc', b'#'), b)


if __name__ == '__main__':
    unittest.main()
