"""The committed data files are exactly what the generators make from data/src."""
import filecmp
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))


class Rebuild(unittest.TestCase):
    def test_generated_files_are_up_to_date(self):
        with tempfile.TemporaryDirectory() as tmp:
            subprocess.run([sys.executable, os.path.join(ROOT, 'tools', 'build_data.py'), '--out', tmp],
                           check=True)
            made = sorted(os.listdir(tmp))
            self.assertIn('usmapg.ans', made)
            self.assertIn('MENU.GVW', made)
            for name in made:
                with self.subTest(name):
                    committed = os.path.join(ROOT, 'data', name)
                    self.assertTrue(os.path.exists(committed), 'not committed')
                    self.assertTrue(filecmp.cmp(os.path.join(tmp, name), committed, shallow=False),
                                    'differs from a fresh build: run python3 tools/build_data.py')
            # every storm file in data/ is one the generator makes
            storms = {n for n in os.listdir(os.path.join(ROOT, 'data')) if n[-3:-2] == '.' and n[-2:].isdigit()}
            self.assertEqual(storms - set(made), set())


if __name__ == '__main__':
    unittest.main()
