"""Builds flat-shaded low-polygon meshes from convex parts and writes them as
processed (".msh", magic MSHB) mesh files.

Every part is convex, so each of its triangles is turned to face away from
the part's centre. The engine's winding: a triangle A, B, C faces the side
its flat normal (C - A) x (B - A) points to.
"""
import math
import struct

import numpy as np

WHITE = 0xFFFFFFFF
# Positions, normals, texture coordinates and colours.
MESH_TYPE = 1 | 2 | 4 | 8


class MeshBuilder:
    def __init__(self):
        self.vertices = []  # (x, y, z, nx, ny, nz, u, v)
        self.indices = []
        self.vertex_index = {}

    def _vertex(self, position, normal, uv):
        key = tuple(round(float(value), 6) for value in (*position, *normal, *uv))
        index = self.vertex_index.get(key)
        if index is None:
            index = len(self.vertices)
            self.vertex_index[key] = index
            self.vertices.append(key)
        return index

    def triangle(self, a, b, c, uv, outside):
        """One flat triangle facing away from the point outside."""
        a, b, c = (np.asarray(point, dtype=float) for point in (a, b, c))
        normal = np.cross(c - a, b - a)
        length = np.linalg.norm(normal)
        if length < 1e-9:
            return
        normal /= length
        if np.dot(normal, (a + b + c) / 3.0 - outside) < 0:
            b, c = c, b
            normal = -normal
        for point in (a, b, c):
            self.indices.append(self._vertex(point, normal, uv))

    def polygon(self, points, uv, inside):
        """A convex polygon as a fan of triangles."""
        for index in range(1, len(points) - 1):
            self.triangle(points[0], points[index], points[index + 1], uv, inside)

    def loft(self, sections, uv, caps=True, cap_uvs=None):
        """The convex hull of a chain of polygons with the same corner count:
        quads between neighbouring sections and, when asked, the end caps."""
        sections = [np.asarray(section, dtype=float) for section in sections]
        inside = np.mean(np.concatenate(sections), axis=0)
        for first, second in zip(sections, sections[1:]):
            count = len(first)
            for corner in range(count):
                following = (corner + 1) % count
                self.triangle(first[corner], first[following], second[following], uv, inside)
                self.triangle(first[corner], second[following], second[corner], uv, inside)
        if caps:
            start_uv, end_uv = cap_uvs if cap_uvs else (uv, uv)
            self.polygon(sections[0], start_uv, inside)
            self.polygon(sections[-1], end_uv, inside)

    def box(self, minimum, maximum, uv):
        (x0, y0, z0), (x1, y1, z1) = minimum, maximum
        self.loft([[(x0, y0, z0), (x1, y0, z0), (x1, y1, z0), (x0, y1, z0)],
                   [(x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1)]], uv)

    def sphere(self, centre, radii, uv, segments=8, rings=5):
        """A low-polygon ellipsoid: rings of a polygon from pole to pole."""
        centre = np.asarray(centre, dtype=float)
        radii = np.asarray(radii, dtype=float) * np.ones(3)
        points = []
        for ring in range(1, rings):
            polar = math.pi * ring / rings
            points.append([centre + radii * (math.sin(polar) * math.cos(2 * math.pi * k / segments), math.cos(polar),
                                             math.sin(polar) * math.sin(2 * math.pi * k / segments))
                           for k in range(segments)])
        top = centre + radii * (0, 1, 0)
        bottom = centre - radii * (0, 1, 0)
        for corner in range(segments):
            following = (corner + 1) % segments
            self.triangle(top, points[0][corner], points[0][following], uv, centre)
            self.triangle(bottom, points[-1][corner], points[-1][following], uv, centre)
        for upper, lower in zip(points, points[1:]):
            for corner in range(segments):
                following = (corner + 1) % segments
                self.triangle(upper[corner], upper[following], lower[following], uv, centre)
                self.triangle(upper[corner], lower[following], lower[corner], uv, centre)

    def scaled(self, factor):
        """A copy with every position multiplied by factor."""
        copy = MeshBuilder()
        copy.indices = list(self.indices)
        copy.vertices = [(x * factor, y * factor, z * factor, *rest) for (x, y, z, *rest) in self.vertices]
        return copy

    def bounds(self):
        positions = np.array([vertex[:3] for vertex in self.vertices])
        return positions.min(axis=0), positions.max(axis=0)

    def processed_file(self):
        """The bytes of a processed mesh file: a 28-byte header, the
        indices, then the 36-byte vertices (position, normal, packed colour,
        texture coordinate)."""
        header = struct.pack("<4sB3xIIIIB3x", b"MSHB", 1, len(self.indices), 4, len(self.vertices), 36, MESH_TYPE)
        indices = struct.pack("<%dI" % len(self.indices), *self.indices)
        vertices = b"".join(struct.pack("<6fI2f", *vertex[:6], WHITE, *vertex[6:]) for vertex in self.vertices)
        return header + indices + vertices


def ring(centre, radius, count, axis, phase=0.0):
    """A regular polygon around an axis ("x", "y" or "z") through centre."""
    cx, cy, cz = centre
    points = []
    for k in range(count):
        angle = phase + 2 * math.pi * k / count
        a, b = radius * math.cos(angle), radius * math.sin(angle)
        points.append({"x": (cx, cy + a, cz + b), "y": (cx + a, cy, cz + b), "z": (cx + a, cy + b, cz)}[axis])
    return points


def rectangle_at_z(z, x_half, y_bottom, y_top, x_centre=0.0):
    """A cross-section across the length of a car: a rectangle in the plane z."""
    return [(x_centre - x_half, y_bottom, z), (x_centre + x_half, y_bottom, z), (x_centre + x_half, y_top, z),
            (x_centre - x_half, y_top, z)]
