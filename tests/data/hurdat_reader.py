"""The tests' own reading of the HURDAT2 text kept in data/src (independent
of the generators in tools/)."""
import gzip
import os

PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'data', 'src',
                    'hurdat2_tracks.txt.gz')


def storms():
    """[(id, name, year, [(date, record, status, lat, lon_west, knots), ...]), ...]"""
    out = []
    with gzip.open(PATH, 'rt') as fh:
        current = None
        for line in fh:
            f = [x.strip() for x in line.split(',')]
            if f[0].startswith('AL') and len(f[0]) == 8:
                current = (f[0], f[1], int(f[0][4:]), [])
                out.append(current)
                continue
            lat = float(f[4][:-1]) * (-1 if f[4].endswith('S') else 1)
            lon = float(f[5][:-1]) * (-1 if f[5].endswith('E') else 1)
            current[3].append((f[0], f[2], f[3], lat, lon, int(f[6])))
    return out
