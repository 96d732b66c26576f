#!/usr/bin/env python3
"""Cut the raw public datasets down to the small source files kept in data/src/.

Run once when a raw dataset changes:
    python3 tools/extract_sources.py /path/to/raw/data
The raw folder holds the HURDAT2 text (gzip), the Natural Earth land and
countries GeoJSON, the US state outlines and the place lists (see
data/src/SOURCES.txt). Everything the build needs afterwards is in data/src/.
"""
import csv
import gzip
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SRC = os.path.join(HERE, '..', 'data', 'src')

# The map grid covers 17..41 N and 20..101 W; keep a degree of margin.
BOX = (-102.0, 16.0, -19.0, 42.0)   # west, south, east, north (east longitude)


def rings_of(geometry):
    if geometry['type'] == 'Polygon':
        return [geometry['coordinates']]
    return geometry['coordinates']


def squeeze_ring(ring, places=3):
    out = []
    for x, y in ring:
        p = [round(x, places), round(y, places)]
        if not out or out[-1] != p:
            out.append(p)
    return out if len(out) >= 4 else None


def squeeze_polygons(geometry):
    polys = []
    for poly in rings_of(geometry):
        rings = [r for r in (squeeze_ring(r) for r in poly) if r]
        if rings:
            polys.append(rings)
    return polys


def extract_outlines(raw):
    out = {'land': [], 'states': [], 'countries': []}
    land = json.load(open(os.path.join(raw, 'ne_land_50m_clip.geojson')))
    for f in land['features']:
        out['land'].extend(squeeze_polygons(f['geometry']))
    states = json.load(open(os.path.join(raw, 'us_states_clip.geojson')))
    for f in states['features']:
        p = f['properties']
        out['states'].append({'code': p['usps'], 'name': p['name'],
                              'polygons': squeeze_polygons(f['geometry'])})
    countries = json.load(open(os.path.join(raw, 'ne_countries_50m_clip.geojson')))
    for f in countries['features']:
        p = f['properties']
        out['countries'].append({'name': p['name'], 'iso': p.get('iso_n3'),
                                 'polygons': squeeze_polygons(f['geometry'])})
    with open(os.path.join(SRC, 'outlines.json'), 'w') as fh:
        json.dump(out, fh, separators=(',', ':'))


def extract_hurdat(raw):
    """Keep every header and the first eight fields of every fix line
    (date, time, record identifier, status, latitude, longitude, wind,
    pressure); the wind radii are not used."""
    name = [n for n in os.listdir(raw) if n.startswith('hurdat2') and n.endswith('.gz')][0]
    lines = []
    with gzip.open(os.path.join(raw, name), 'rt', encoding='ascii') as fh:
        for line in fh:
            fields = line.rstrip('\r\n').split(',')
            if line.startswith('AL'):
                lines.append(','.join(fields[:3]) + ',')
            else:
                lines.append(','.join(fields[:8]))
    with gzip.GzipFile(os.path.join(SRC, 'hurdat2_tracks.txt.gz'), 'wb', 9, mtime=0) as fh:
        fh.write(('\n'.join(lines) + '\n').encode('ascii'))
    return name


def in_box(lat, lon):
    return BOX[1] <= lat <= BOX[3] and BOX[0] <= lon <= BOX[2]


def extract_places(raw):
    # US: every place of 2,000 people or more (the city database's threshold).
    with open(os.path.join(raw, 'places_us_census2010.csv'), newline='', encoding='utf-8') as fh:
        rows = [r for r in csv.DictReader(fh) if int(r['population_2010']) >= 2000
                and in_box(float(r['lat']), float(r['lon']))
                and float(r['lat']) <= 40.5 and float(r['lon']) >= -101.0]
    with open(os.path.join(SRC, 'places_us.csv'), 'w', newline='', encoding='utf-8') as fh:
        w = csv.writer(fh, lineterminator='\n')
        w.writerow(['name', 'state', 'lat', 'lon', 'population', 'lsad'])
        for r in rows:
            w.writerow([r['name'], r['state'], r['lat'], r['lon'], r['population_2010'], r['lsad']])
    # GeoNames: the Caribbean and Mexico list and the US supplement, as they are.
    for name, out in (('places_caribbean_mexico_geonames.csv', 'places_caribbean_geonames.csv'),
                      ('places_us_geonames_supplement.csv', 'places_us_geonames.csv')):
        with open(os.path.join(raw, name), encoding='utf-8') as fh, \
                open(os.path.join(SRC, out), 'w', encoding='utf-8') as oh:
            oh.write(fh.read())


def main():
    raw = sys.argv[1] if len(sys.argv) > 1 else '/work/shared/data'
    os.makedirs(SRC, exist_ok=True)
    extract_outlines(raw)
    extract_hurdat(raw)
    extract_places(raw)


if __name__ == '__main__':
    main()
