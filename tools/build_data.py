#!/usr/bin/env python3
"""Rebuild every generated file in data/ from the sources in data/src/.

    python3 tools/build_data.py            # writes into data/
    python3 tools/build_data.py --out DIR  # writes the same files into DIR

Python 3 standard library only. The outputs are committed, so a sysop never
needs to run this; run it after changing a source or a generator.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import build_freq  # noqa: E402
import build_map  # noqa: E402
import build_places  # noqa: E402
import build_safety  # noqa: E402
import build_screens  # noqa: E402
import build_storms  # noqa: E402
import screen  # noqa: E402


VERSION = '3.6.0'


def main(argv):
    src = screen.data_path('src')
    out_dir = argv[argv.index('--out') + 1] if '--out' in argv else screen.data_path()

    def out(name):
        return os.path.join(out_dir, name)
    places = build_places.load(src)
    build_map.build(os.path.join(src, 'outlines.json'), out('usmapg.ans'),
                    build_places.coastal_positions(places).values())
    build_places.write_city_dat(places, out('city.dat'))
    build_places.write_cities_screen(places, out('cities.ans'))
    build_screens.alert_screen(out('menug.ans'))
    storms = build_storms.write_all(os.path.join(src, 'hurdat2_tracks.txt.gz'), out_dir)
    build_freq.build(os.path.join(src, 'hurdat2_tracks.txt.gz'), os.path.join(src, 'outlines.json'),
                     out('hurfreq.ans'), out('hurfreq.asc'))
    build_safety.build(out('safety.ans'))
    years = [year for _, year, _ in storms]
    build_screens.opening_screen(out('openg.ans'), VERSION, len(places), len(storms),
                                 min(years), max(years))


if __name__ == '__main__':
    main(sys.argv[1:])
