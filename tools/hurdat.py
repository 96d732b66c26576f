"""Reading the HURDAT2 best-track text (data/src/hurdat2_tracks.txt.gz).

A storm is a header line "AL092022, IAN, 40," followed by that many fix
lines "YYYYMMDD, HHMM, R, SS, LAT, LON, WIND, PRES": R is the record
identifier (L = landfall), SS the status (HU = hurricane), latitude with N/S,
longitude with W/E, wind in knots.
"""
import gzip
from collections import namedtuple

Fix = namedtuple('Fix', 'date time record status lat lon wind')
Storm = namedtuple('Storm', 'id name year fixes')


def parse_lat(text):
    return float(text[:-1]) * (1 if text[-1] == 'N' else -1)


def parse_lon_west(text):
    """West longitude as a positive number."""
    return float(text[:-1]) * (1 if text[-1] == 'W' else -1)


def read(path):
    storms = []
    with gzip.open(path, 'rt', encoding='ascii') as fh:
        lines = iter(fh)
        for line in lines:
            head = [f.strip() for f in line.split(',')]
            count = int(head[2])
            fixes = []
            for _ in range(count):
                f = [x.strip() for x in next(lines).split(',')]
                fixes.append(Fix(f[0], f[1], f[2], f[3], parse_lat(f[4]),
                                 parse_lon_west(f[5]), int(f[6])))
            storms.append(Storm(head[0], head[1], int(head[0][4:8]), fixes))
    return storms


# Saffir-Simpson hurricane wind scale, lower bounds in knots.
CATEGORY_KNOTS = [(137, 5), (113, 4), (96, 3), (83, 2), (64, 1)]


def category(knots):
    """Saffir-Simpson category of a wind in knots; 0 below hurricane force."""
    for low, cat in CATEGORY_KNOTS:
        if knots >= low:
            return cat
    return 0


def mph(knots):
    """Knots to miles per hour, rounded to the nearest 5 as advisories do."""
    return int(5 * round(knots * 1.15078 / 5))
