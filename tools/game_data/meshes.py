"""The racecar and spectator meshes.

Axes as the engine uses them: +Y up, -Z forward, +X right; units are metres.
Every mesh stands on y = 0.

Racecars: the client draws each creature of a swarm with one of the four
racecar meshes, unscaled, 100 to 200 of them on a disc of 2.87 m radius
around the car. So the formula cars are modelled at full size and shrunk to
creature size (about 0.4 m long).

Spectators: cheering figures in one of five colours, painted from the
64-colour palette.
"""
import math

from mesh_building import MeshBuilder, rectangle_at_z, ring
from palette import PALETTE_256, PALETTE_64

CREATURE_SCALE = 0.1

# Body family and the accent family that stripes, wings and helmets take.
RACECAR_COLORS = {
    "blue": ("blue", "grey"),
    "red": ("red", "grey"),
    "yellow": ("yellow", "grey"),
    "pink": ("pink", "grey"),
}

SPECTATOR_COLORS = ["purple", "pink", "green", "blue", "orange"]


def formula_car(body_family, accent_family):
    """A full-size open-wheel racecar, about 4 m long and 1.9 m wide."""
    car = MeshBuilder()
    body = PALETTE_256.uv(body_family, 8)
    body_dark = PALETTE_256.uv(body_family, 5)
    body_light = PALETTE_256.uv(body_family, 11)
    accent = PALETTE_256.uv(accent_family, 14)
    carbon = PALETTE_256.uv("grey", 2)
    tyre = PALETTE_256.uv("grey", 1)
    rim = PALETTE_256.uv("grey", 10)
    visor = PALETTE_256.uv("indigo", 2)

    # Nose cone, cockpit tub and engine cover as one tapering hull.
    car.loft([rectangle_at_z(-2.00, 0.08, 0.20, 0.30),
              rectangle_at_z(-1.20, 0.20, 0.18, 0.42),
              rectangle_at_z(-0.70, 0.30, 0.14, 0.52)], body)
    car.loft([rectangle_at_z(-0.70, 0.30, 0.14, 0.52),
              rectangle_at_z(0.30, 0.34, 0.14, 0.56)], body_dark, caps=False)
    car.loft([rectangle_at_z(0.30, 0.34, 0.14, 0.56),
              rectangle_at_z(1.10, 0.26, 0.16, 0.60),
              rectangle_at_z(1.60, 0.12, 0.20, 0.36)], body)
    # A white stripe along the nose.
    car.loft([rectangle_at_z(-1.95, 0.03, 0.30, 0.32),
              rectangle_at_z(-0.75, 0.06, 0.50, 0.54)], accent)
    # Side pods with their air intakes.
    for side in (-1, 1):
        car.loft([rectangle_at_z(-0.30, 0.20, 0.16, 0.46, x_centre=side * 0.52),
                  rectangle_at_z(0.40, 0.20, 0.16, 0.44, x_centre=side * 0.52),
                  rectangle_at_z(1.10, 0.10, 0.18, 0.30, x_centre=side * 0.42)], body_light)
        car.box((side * 0.52 - 0.16, 0.22, -0.32), (side * 0.52 + 0.16, 0.42, -0.29), carbon)
    # Air box and roll hoop behind the driver.
    car.loft([rectangle_at_z(-0.05, 0.10, 0.54, 0.62),
              rectangle_at_z(0.25, 0.14, 0.54, 0.86),
              rectangle_at_z(0.90, 0.08, 0.56, 0.64)], body_dark)
    # Driver: helmet and visor.
    car.sphere((0.0, 0.68, -0.28), (0.16, 0.15, 0.18), accent, segments=8, rings=5)
    car.box((-0.11, 0.66, -0.47), (0.11, 0.73, -0.40), visor)
    # Front wing with end plates.
    car.box((-0.88, 0.08, -2.12), (0.88, 0.13, -1.80), carbon)
    car.box((-0.30, 0.13, -2.02), (0.30, 0.16, -1.86), body)
    for side in (-1, 1):
        car.box((side * 0.88 - 0.03, 0.06, -2.14), (side * 0.88 + 0.03, 0.28, -1.78), body)
    # Rear wing on its pylon, with end plates.
    car.box((-0.03, 0.40, 1.45), (0.03, 0.86, 1.65), carbon)
    car.box((-0.58, 0.82, 1.42), (0.58, 0.92, 1.86), body)
    car.box((-0.58, 0.70, 1.48), (0.58, 0.76, 1.70), carbon)
    for side in (-1, 1):
        car.box((side * 0.60 - 0.03, 0.50, 1.40), (side * 0.60 + 0.03, 0.98, 1.90), accent)
    # Wheels (axles along x), with their rims on the outer faces.
    # Ten-sided tyres turned to rest on a flat side at y = 0.
    sides = 10
    phase = math.pi / sides
    for z, radius, width in ((-1.25, 0.33, 0.30), (1.05, 0.37, 0.40)):
        hub = radius * math.cos(phase)
        for side in (-1, 1):
            inner = side * 0.58
            outer = side * (0.58 + width)
            car.loft([ring((inner, hub, z), radius, sides, "x", phase),
                      ring((outer, hub, z), radius, sides, "x", phase)], tyre)
            car.loft([ring((outer, hub, z), radius * 0.55, sides, "x", phase),
                      ring((outer + side * 0.02, hub, z), radius * 0.55, sides, "x", phase)], rim)
        # Suspension arms to the body.
        car.box((-0.60, hub - 0.02, z - 0.03), (0.60, hub + 0.02, z + 0.03), carbon)
    return car


def spectator(family):
    """A cheering figure about 1.6 m tall, arms up, facing -Z."""
    figure = MeshBuilder()
    shirt = PALETTE_64.uv(family, 4)
    shirt_dark = PALETTE_64.uv(family, 2)
    head = PALETTE_64.uv(family, 6)
    trousers = PALETTE_64.uv("grey", 2)
    shoes = PALETTE_64.uv("grey", 1)
    eye_white = PALETTE_64.uv("grey", 7)
    pupil = PALETTE_64.uv("grey", 0)

    for side in (-1, 1):
        figure.box((side * 0.12 - 0.07, 0.0, -0.12), (side * 0.12 + 0.07, 0.08, 0.08), shoes)
        figure.loft([ring((side * 0.12, 0.06, 0.0), 0.075, 6, "y"),
                     ring((side * 0.11, 0.62, 0.0), 0.09, 6, "y")], trousers)
    figure.loft([ring((0.0, 0.58, 0.0), 0.22, 8, "y", phase=0.39),
                 ring((0.0, 0.90, 0.0), 0.25, 8, "y", phase=0.39),
                 ring((0.0, 1.18, 0.0), 0.19, 8, "y", phase=0.39)], shirt)
    # Arms raised in a V, hands as small balls.
    for side in (-1, 1):
        figure.loft([ring((side * 0.20, 1.10, 0.0), 0.06, 6, "y"),
                     ring((side * 0.44, 1.52, -0.04), 0.05, 6, "y")], shirt_dark)
        figure.sphere((side * 0.47, 1.58, -0.05), 0.07, head, segments=6, rings=4)
    figure.sphere((0.0, 1.40, 0.0), (0.20, 0.21, 0.19), head, segments=10, rings=6)
    for side in (-1, 1):
        figure.sphere((side * 0.075, 1.44, -0.165), (0.055, 0.065, 0.035), eye_white, segments=6, rings=4)
        figure.sphere((side * 0.075, 1.43, -0.195), (0.028, 0.034, 0.015), pupil, segments=6, rings=3)
    return figure


def build_meshes():
    """Every mesh file of the data set: relative path -> file bytes."""
    files = {}
    for name, (body, accent) in RACECAR_COLORS.items():
        files["meshes/racecars/formula_%s.msh" % name] = formula_car(body, accent).scaled(CREATURE_SCALE).processed_file()
    for name in SPECTATOR_COLORS:
        files["meshes/spectator_%s.msh" % name] = spectator(name).processed_file()
    return files
