#!/usr/bin/env python3
"""Rebuild every generated file in data/ from the sources in data/src/.

    python3 tools/build_data.py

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


def main():
    src = screen.data_path('src')
    places = build_places.load(src)
    build_map.build(os.path.join(src, 'outlines.json'), screen.data_path('usmapg.ans'),
                    build_places.coastal_positions(places).values())
    build_places.write_city_dat(places, screen.data_path('city.dat'))
    build_places.write_cities_screen(places, screen.data_path('cities.ans'))
    build_screens.alert_screen(screen.data_path('menug.ans'))
    storms = build_storms.write_all(os.path.join(src, 'hurdat2_tracks.txt.gz'), screen.data_path())
    build_freq.build(os.path.join(src, 'hurdat2_tracks.txt.gz'), os.path.join(src, 'outlines.json'),
                     screen.data_path('hurfreq.ans'), screen.data_path('hurfreq.asc'))
    build_safety.build(screen.data_path('safety.ans'))
    years = [int(line.split()[1]) for line in storms]
    build_screens.opening_screen(screen.data_path('openg.ans'), VERSION, len(places), len(storms),
                                 min(years), max(years))


if __name__ == '__main__':
    main()
