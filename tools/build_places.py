"""The city database city.dat and the coastal cities screen cities.ans.

city.dat holds 52-byte records: the place's name and state or country in
upper case (40 bytes), then its longitude and its latitude as text (6 bytes
each, degrees with two decimals, west longitude positive), blank-padded,
sorted by name so that the search lists neighbours together.

Which places: every US place of 2,000 people or more (2010 Census) whose
position the storm entry accepts (20-40 N, 30-100 W); and the cities of
20,000 or more of the Caribbean islands, the Bahamas, Bermuda, Belize and
Mexico's Gulf-coast states (GeoNames), with the capitals of the small island
territories, which have no town that size. Island places south of 20 N are
kept for their co-ordinates although the map ends there.
"""
import csv
import os
import unicodedata

import screen

RECORD = 52
COUNTRY = {
    'CU': 'CUBA', 'HT': 'HAITI', 'DO': 'DOMINICAN REPUBLIC', 'JM': 'JAMAICA',
    'BS': 'BAHAMAS', 'BM': 'BERMUDA', 'KY': 'CAYMAN ISLANDS', 'TC': 'TURKS AND CAICOS',
    'VG': 'BRITISH VIRGIN ISLANDS', 'AI': 'ANGUILLA', 'MF': 'SAINT MARTIN',
    'SX': 'SINT MAARTEN', 'BL': 'SAINT BARTHELEMY', 'KN': 'SAINT KITTS AND NEVIS',
    'AG': 'ANTIGUA AND BARBUDA', 'BZ': 'BELIZE', 'MX': 'MEXICO',
}
US_TERRITORY = {'PR': 'PR', 'VI': 'VI'}
# Consolidated city-counties carry their county in the Census name.
CENSUS_RENAME = {
    ('Athens-Clarke County', 'GA'): 'Athens',
    ('Augusta-Richmond County', 'GA'): 'Augusta',
    ('Louisville/Jefferson County', 'KY'): 'Louisville',
    ('Nashville-Davidson', 'TN'): 'Nashville',
    ('Lexington-Fayette', 'KY'): 'Lexington',
}
# Cities incorporated after the 2010 Census, taken from GeoNames.
NEW_CITIES = {('Brookhaven', 'GA'), ('Peachtree Corners', 'GA'), ('Stonecrest', 'GA')}


def ascii_upper(text):
    folded = unicodedata.normalize('NFKD', text.replace('\u2019', "'"))
    return ''.join(ch for ch in folded if ord(ch) < 128).upper()


def in_range(lat, lon_west):
    return 20.0 <= lat <= 40.0 and 30.0 <= lon_west <= 100.0


def coord(value):
    return '%.2f' % value


def load(src):
    places = {}

    def add(name, lat, lon_west, pop):
        # a long place name is cut, never its state or country
        place, sep, where = name.partition(', ')
        key = name if len(name) <= 40 else place[:40 - len(sep + where)].rstrip() + sep + where
        if key not in places or places[key][2] < pop:
            places[key] = (lat, lon_west, pop)

    census_names = set()
    with open(os.path.join(src, 'places_us.csv'), newline='', encoding='utf-8') as fh:
        for r in csv.DictReader(fh):
            lat, lon = float(r['lat']), -float(r['lon'])
            if r['state'] in US_TERRITORY or not in_range(lat, lon):
                continue
            name = CENSUS_RENAME.get((r['name'], r['state']), r['name'])
            census_names.add((ascii_upper(name), r['state']))
            add('%s, %s' % (ascii_upper(name), r['state']), lat, lon, int(r['population']))
    with open(os.path.join(src, 'places_us_geonames.csv'), newline='', encoding='utf-8') as fh:
        for r in csv.DictReader(fh):
            lat, lon = float(r['lat']), -float(r['lon'])
            wanted = r['feature_code'].startswith('PPLA') or (r['name'], r['state']) in NEW_CITIES
            if not wanted or not in_range(lat, lon) or int(r['population']) < 2000:
                continue
            if (ascii_upper(r['name']), r['state']) in census_names:
                continue
            add('%s, %s' % (ascii_upper(r['name']), r['state']), lat, lon, int(r['population']))
    with open(os.path.join(src, 'places_caribbean_geonames.csv'), newline='', encoding='utf-8') as fh:
        for r in csv.DictReader(fh):
            cc, pop = r['country'], int(r['population'] or 0)
            if cc == 'MX' and r['mx_gulf_state'] != '1':
                continue
            if pop < 20000 and r['feature_code'] != 'PPLC':
                continue
            lat, lon = float(r['lat']), -float(r['lon'])
            name = ascii_upper(r['name'])
            if cc in US_TERRITORY:
                full = '%s, %s' % (name, US_TERRITORY[cc])
            elif cc == 'MX':
                full = '%s, %s, MEXICO' % (name, ascii_upper(r['admin1_name']))
                if len(full) > 40:
                    full = '%s, MEXICO' % name
            else:
                full = '%s, %s' % (name, COUNTRY[cc])
            add(full, lat, lon, pop)
    return places


def record(name, lat, lon_west):
    rec = name.ljust(40)[:40] + coord(lon_west).ljust(6)[:6] + coord(lat).ljust(6)[:6]
    data = rec.encode('ascii')
    assert len(data) == RECORD
    return data


def sort_key(name):
    """Alphabetical by place, then by state or country: ABERDEEN, MD comes
    before ABERDEEN PROVING GROUND, MD."""
    place, _, rest = name.partition(',')
    return (place, rest)


def write_city_dat(places, path):
    with open(path, 'wb') as fh:
        for name in sorted(places, key=sort_key):
            lat, lon, _ = places[name]
            fh.write(record(name, lat, lon))
    return len(places)


# The coastal cities screen: three columns running down the coast from Texas
# round Florida to New Jersey, then the islands. Display name, database key.
COASTAL = [
    [('Brownsville', 'BROWNSVILLE, TX'), ('Corpus Christi', 'CORPUS CHRISTI, TX'),
     ('Galveston', 'GALVESTON, TX'), ('Houston', 'HOUSTON, TX'),
     ('Port Arthur', 'PORT ARTHUR, TX'), ('Lake Charles', 'LAKE CHARLES, LA'),
     ('Houma', 'HOUMA, LA'), ('New Orleans', 'NEW ORLEANS, LA'),
     ('Gulfport', 'GULFPORT, MS'), ('Biloxi', 'BILOXI, MS'), ('Mobile', 'MOBILE, AL'),
     ('Gulf Shores', 'GULF SHORES, AL'), ('Pensacola', 'PENSACOLA, FL'),
     ('Panama City', 'PANAMA CITY, FL'), ('Apalachicola', 'APALACHICOLA, FL'),
     ('Tallahassee', 'TALLAHASSEE, FL'), ('Tampa', 'TAMPA, FL'),
     ('St. Petersburg', 'ST. PETERSBURG, FL')],
    [('Sarasota', 'SARASOTA, FL'), ('Fort Myers', 'FORT MYERS, FL'),
     ('Naples', 'NAPLES, FL'), ('Key West', 'KEY WEST, FL'), ('Miami', 'MIAMI, FL'),
     ('Ft. Lauderdale', 'FORT LAUDERDALE, FL'), ('W. Palm Beach', 'WEST PALM BEACH, FL'),
     ('Melbourne', 'MELBOURNE, FL'), ('Daytona Beach', 'DAYTONA BEACH, FL'),
     ('St. Augustine', 'ST. AUGUSTINE, FL'), ('Jacksonville', 'JACKSONVILLE, FL'),
     ('Brunswick', 'BRUNSWICK, GA'), ('Savannah', 'SAVANNAH, GA'),
     ('Beaufort', 'BEAUFORT, SC'), ('Charleston', 'CHARLESTON, SC'),
     ('Myrtle Beach', 'MYRTLE BEACH, SC'), ('Wilmington', 'WILMINGTON, NC'),
     ('Morehead City', 'MOREHEAD CITY, NC')],
    [('Nags Head', 'NAGS HEAD, NC'), ('Virginia Bch.', 'VIRGINIA BEACH, VA'),
     ('Norfolk', 'NORFOLK, VA'), ('Washington', 'WASHINGTON, DC'),
     ('Baltimore', 'BALTIMORE, MD'), ('Ocean City', 'OCEAN CITY, MD'),
     ('Lewes', 'LEWES, DE'), ('Cape May', 'CAPE MAY, NJ'),
     ('Atlantic City', 'ATLANTIC CITY, NJ'), ('Dover', 'DOVER, DE'),
     ('Hamilton BER', 'HAMILTON, BERMUDA'), ('Nassau BAH', 'NASSAU, BAHAMAS'),
     ('Freeport BAH', 'FREEPORT, BAHAMAS'), ('Havana CUBA', 'HAVANA, CUBA'),
     ('Cancun MEX', 'CANCUN, QUINTANA ROO, MEXICO'),
     ('Veracruz MEX', 'VERACRUZ, VERACRUZ, MEXICO'),
     ('San Juan PR', 'SAN JUAN, PR'), ('Santo Domingo', 'SANTO DOMINGO, DOMINICAN REPUBLIC')],
]


def coastal_positions(places):
    """(lat, west lon) of every city on the coastal screen."""
    return {key: places[key][:2] for column in COASTAL for _, key in column}


def write_cities_screen(places, path):
    """One screen (rows 1-22; the door's pause uses row 23), streamed as it is."""
    e = screen.ESC
    lines = [e + '[0m' + e + '[1;1H' + screen.sgr(15, 1) +
             'Coastal City Co-Ordinates'.center(79) + screen.sgr(7, 0)]
    widths = [max(len(n) for n, _ in col) for col in COASTAL]
    head = []
    for w in widths:
        head.append(screen.sgr(14, 0) + 'City'.ljust(w) + ' Lon\u00B0W Lat\u00B0N')
    lines.append((screen.sgr(8, 0) + '\u2502').join(head))
    for i in range(len(COASTAL[0])):
        cells = []
        for col, w in zip(COASTAL, widths):
            label, key = col[i]
            lat, lon, _ = places[key]
            cells.append(screen.sgr(11, 0) + label.ljust(w) + screen.sgr(15, 0) +
                         ' %5s %5s' % (coord(lon), coord(lat)))
        lines.append((screen.sgr(8, 0) + '\u2502').join(cells))
    lines.append(screen.sgr(3, 0) + ' Degrees west longitude and north latitude. The city search knows {:,} places.'
                 .format(len(places)))
    lines.append(screen.sgr(8, 0) + ' US places: 2010 Census. Contains data from GeoNames'
                 ' (geonames.org), CC BY 4.0.' + e + '[0m')
    for line in lines:
        visible = len(strip_escapes(line))
        assert visible <= 79, (visible, line)
    assert len(lines) <= 22
    return screen.write_lines(path, lines)


def strip_escapes(text):
    out, i = [], 0
    while i < len(text):
        if text[i] == screen.ESC:
            i += 2
            while i < len(text) and not text[i].isalpha():
                i += 1
            i += 1
        else:
            out.append(text[i])
            i += 1
    return ''.join(out)
