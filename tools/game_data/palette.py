"""The two colour palettes that meshes are painted with.

A palette texture is a grid of flat colour cells: one row per colour family,
one column per shade from dark to light. A mesh picks a colour by putting the
texture coordinate of a cell's centre on its vertices, so a whole scene of
low-polygon meshes shares one small texture and one material.

- palette256: 16 families x 16 shades, a 256 x 256 image (16-pixel cells);
  the racecars use it through "data/materials/palette256.mat".
- palette64: 8 families x 8 shades, a 64 x 64 image (8-pixel cells); the
  spectators use it through "data/materials/palette64.mat", and the game
  draws it with the nearest filter.

Texture coordinates have v = 0 at the image's top row.
"""
import colorsys

import numpy as np

# (family, hue 0..1, saturation 0..1)
FAMILIES_256 = [
    ("grey", 0.00, 0.00),
    ("red", 0.99, 0.80),
    ("orange", 0.07, 0.90),
    ("yellow", 0.14, 0.92),
    ("lime", 0.22, 0.70),
    ("green", 0.34, 0.60),
    ("teal", 0.46, 0.60),
    ("cyan", 0.52, 0.70),
    ("sky", 0.57, 0.75),
    ("blue", 0.62, 0.78),
    ("indigo", 0.69, 0.60),
    ("purple", 0.77, 0.60),
    ("magenta", 0.85, 0.65),
    ("pink", 0.93, 0.80),
    ("brown", 0.07, 0.45),
    ("sand", 0.11, 0.40),
]

FAMILIES_64 = [
    ("grey", 0.00, 0.00),
    ("red", 0.99, 0.80),
    ("orange", 0.07, 0.90),
    ("yellow", 0.14, 0.92),
    ("green", 0.34, 0.60),
    ("blue", 0.60, 0.78),
    ("purple", 0.77, 0.60),
    ("pink", 0.93, 0.80),
]


class Palette:
    def __init__(self, families, image_size):
        self.families = families
        self.count = len(families)
        self.image_size = image_size
        self.rows = {name: row for row, (name, _, _) in enumerate(families)}

    def shade_lightness(self, shade):
        """Shades run from near black (0) to near white (count - 1)."""
        return 0.06 + 0.88 * shade / (self.count - 1)

    def color(self, family, shade):
        """8-bit RGB of a cell. Dark shades lean towards blue and light ones
        towards yellow, as painted shadows and highlights do."""
        _, hue, saturation = self.families[self.rows[family]]
        lightness = self.shade_lightness(shade)
        if saturation > 0:
            shift = (lightness - 0.5) * 0.04
            hue = (hue + shift) % 1.0
        red, green, blue = colorsys.hls_to_rgb(hue, lightness, saturation)
        return tuple(int(round(channel * 255)) for channel in (red, green, blue))

    def uv(self, family, shade):
        """Texture coordinate of the centre of a cell."""
        if not 0 <= shade < self.count:
            raise ValueError("shade %d outside the palette" % shade)
        return ((shade + 0.5) / self.count, (self.rows[family] + 0.5) / self.count)

    def image(self):
        """The palette texture as an RGB array of image_size x image_size."""
        cell = self.image_size // self.count
        pixels = np.zeros((self.image_size, self.image_size, 3), dtype=np.uint8)
        for row, (family, _, _) in enumerate(self.families):
            for shade in range(self.count):
                pixels[row * cell:(row + 1) * cell, shade * cell:(shade + 1) * cell] = self.color(family, shade)
        return pixels


PALETTE_256 = Palette(FAMILIES_256, 256)
PALETTE_64 = Palette(FAMILIES_64, 64)
