"""Polygon rasterising for the map: which region holds each sample point.

Polygons are GeoJSON-style lists of rings of [east longitude, latitude].
A whole horizontal line of sample points is classified at once: the ring
edges crossing that latitude give sorted crossing longitudes, and the
even-odd rule between them says inside or outside (holes included).
"""
import bisect


def edges_of(polygons):
    edges = []
    for poly in polygons:
        for ring in poly:
            for (x1, y1), (x2, y2) in zip(ring, ring[1:] + ring[:1]):
                if y1 != y2:
                    edges.append((x1, y1, x2, y2) if y1 < y2 else (x2, y2, x1, y1))
    edges.sort(key=lambda e: e[1])
    return edges


class Shape:
    """One region's outline, ready for scan-line tests."""

    def __init__(self, polygons):
        self.edges = edges_of(polygons)
        self.low = [e[1] for e in self.edges]
        self.south = min(self.low) if self.edges else 0.0
        self.north = max(e[3] for e in self.edges) if self.edges else 0.0

    def crossings(self, y):
        if not self.edges or y < self.south or y > self.north:
            return []
        xs = []
        for i in range(bisect.bisect_right(self.low, y)):
            x1, y1, x2, y2 = self.edges[i]
            if y1 <= y < y2:
                xs.append(x1 + (y - y1) * (x2 - x1) / (y2 - y1))
        xs.sort()
        return xs

    def inside_row(self, y, xs):
        """For sorted sample longitudes xs, a list of booleans: inside or not."""
        cross = self.crossings(y)
        return [bisect.bisect_right(cross, x) % 2 == 1 for x in xs]
