"""The pieces the racetracks are built from, painted from the 64-colour
palette ("data/materials/palette64.mat").

Spline pieces are modelled along the forward (-Z) axis from z = 0, across x
(+X to the right of the driving direction) and up y; the racetrack bends one
copy after the other along its centre line. The filled ground's border is a
profile: only its leading edge, the edges at z = 0 chained outwards from the
origin, is used.

The collider piece is unindexed, each triangle its own three vertices, as
the physics reads collision meshes; its triangles are wound the way the
physics takes as facing up.
"""
from mesh_building import MeshBuilder, ring
from palette import PALETTE_64

PIECE_LENGTH = 4.0
# Half widths across the racetrack (m): the tarmac, the kerbs' outer edge,
# the grass verge, the barriers and the collider.
TARMAC = 7.0
KERB = 8.4
VERGE = 14.0
BARRIER_INNER = 14.2
BARRIER_OUTER = 14.6
COLLIDER = 16.0

BELOW = (0.0, -10.0, -PIECE_LENGTH / 2)


def flat_strip(piece, x0, x1, z0, z1, y, uv):
    """A flat rectangle facing up."""
    piece.polygon([(x0, y, z0), (x1, y, z0), (x1, y, z1), (x0, y, z1)], uv, BELOW)


def road():
    """Tarmac with red and white kerbs and grass verges on both sides."""
    piece = MeshBuilder()
    flat_strip(piece, -TARMAC, TARMAC, 0.0, -PIECE_LENGTH, 0.0, PALETTE_64.uv("grey", 2))
    # Its centre line, dashed: one dash a piece.
    flat_strip(piece, -0.15, 0.15, -0.5, -2.0, 0.005, PALETTE_64.uv("grey", 6))
    kerb_colours = (PALETTE_64.uv("red", 3), PALETTE_64.uv("grey", 7))
    half = PIECE_LENGTH / 2
    for side in (-1, 1):
        for block, colour in enumerate(kerb_colours):
            flat_strip(piece, side * TARMAC, side * KERB, -block * half, -(block + 1) * half, 0.02, colour)
        flat_strip(piece, side * KERB, side * VERGE, 0.0, -PIECE_LENGTH, 0.0, PALETTE_64.uv("green", 3))
    return piece


def barrier():
    """A concrete wall with a fence on top on both sides, a post a piece."""
    piece = MeshBuilder()
    concrete = PALETTE_64.uv("grey", 5)
    fence = PALETTE_64.uv("green", 2)
    post = PALETTE_64.uv("grey", 3)
    middle = (BARRIER_INNER + BARRIER_OUTER) / 2
    for side in (-1, 1):
        low, high = sorted((side * BARRIER_INNER, side * BARRIER_OUTER))
        piece.box((low, 0.0, -PIECE_LENGTH), (high, 0.9, 0.0), concrete)
        piece.box((side * middle - 0.03, 0.9, -PIECE_LENGTH), (side * middle + 0.03, 2.4, 0.0), fence)
        piece.box((side * middle - 0.08, 0.9, -0.16), (side * middle + 0.08, 2.6, 0.0), post)
    return piece


def collider():
    """The flat driving surface out past the barriers, in two cells across."""
    piece = MeshBuilder()
    for left, right in ((-COLLIDER, 0.0), (0.0, COLLIDER)):
        near, far = 0.0, -PIECE_LENGTH
        for x, z in ((left, near), (right, near), (right, far), (left, near), (right, far), (left, far)):
            piece.indices.append(len(piece.vertices))
            # The normal agrees with the winding as the renderer reads it.
            piece.vertices.append((x, 0.0, z, 0.0, -1.0, 0.0, *PALETTE_64.uv("grey", 2)))
    return piece


def ground_border():
    """The profile of the ground's edge: a low grass bank 6 m wide."""
    piece = MeshBuilder()
    profile = [(0.0, 0.0), (2.0, 0.5), (4.0, 0.5), (6.0, 0.0)]
    shades = (2, 3, 3)
    for (x0, y0), (x1, y1), shade in zip(profile, profile[1:], shades):
        uv = PALETTE_64.uv("green", shade)
        piece.polygon([(x0, y0, 0.0), (x1, y1, 0.0), (x1, y1, -1.0), (x0, y0, -1.0)], uv, (0.0, -10.0, -0.5))
    return piece


def grandstand():
    """Three stepped tiers under a roof, 14 m wide, facing -Z. A crowd of
    spectators stands on it: tier r's top at y = r + 2.76, 2 m deep around
    z = 2r - 1.71."""
    stand = MeshBuilder()
    concrete = PALETTE_64.uv("grey", 5)
    seats = PALETTE_64.uv("blue", 3)
    roof = PALETTE_64.uv("red", 3)
    post = PALETTE_64.uv("grey", 2)
    for tier in range(3):
        front = 2 * tier - 2.71
        stand.box((-7.2, 0.0, front), (7.2, tier + 2.66, front + 2.0), concrete)
        stand.box((-7.2, tier + 2.66, front), (7.2, tier + 2.76, front + 2.0), seats)
    for x in (-7.0, 7.0):
        stand.box((x - 0.15, 4.76, 3.0), (x + 0.15, 8.5, 3.3), post)
    stand.box((-7.6, 8.5, -3.2), (7.6, 8.8, 3.6), roof)
    return stand


def tree():
    """A conifer: a trunk and three stacked cones of eight sides, 6 m tall."""
    plant = MeshBuilder()
    plant.loft([ring((0.0, 0.0, 0.0), 0.25, 6, "y"), ring((0.0, 1.6, 0.0), 0.2, 6, "y")], PALETTE_64.uv("orange", 1))
    for level, (bottom, top, radius) in enumerate(((1.2, 3.4, 1.8), (2.6, 4.6, 1.4), (3.8, 6.0, 1.0))):
        base = ring((0.0, bottom, 0.0), radius, 8, "y", phase=0.2 * level)
        apex = ring((0.0, top, 0.0), 0.05, 8, "y", phase=0.2 * level)
        plant.loft([base, apex], PALETTE_64.uv("green", 2 + level % 2))
    return plant


def tyre_stack():
    """Five stacked tyres, 1.2 m tall."""
    stack = MeshBuilder()
    for level in range(5):
        colour = PALETTE_64.uv("grey", 1) if level % 2 else PALETTE_64.uv("red", 3)
        stack.loft([ring((0.0, 0.24 * level, 0.0), 0.45, 10, "y"),
                    ring((0.0, 0.24 * (level + 1), 0.0), 0.45, 10, "y")], colour)
    return stack


def billboard():
    """A sign board 8 m wide on two legs, its face towards -Z."""
    board = MeshBuilder()
    for x in (-3.0, 3.0):
        board.box((x - 0.15, 0.0, -0.15), (x + 0.15, 2.2, 0.15), PALETTE_64.uv("grey", 3))
    board.box((-4.0, 2.2, -0.2), (4.0, 5.0, 0.2), PALETTE_64.uv("yellow", 5))
    board.box((-3.6, 2.6, -0.25), (3.6, 4.6, -0.2), PALETTE_64.uv("blue", 3))
    return board


PIECES = {
    "road": road,
    "road_collider": collider,
    "barrier": barrier,
    "ground_border": ground_border,
    "grandstand": grandstand,
    "tree": tree,
    "tyre_stack": tyre_stack,
    "billboard": billboard,
}


def piece_path(name):
    return "data/meshes/track/%s.msh" % name


def build_pieces():
    """Relative path -> processed mesh bytes of every piece."""
    return {piece_path(name)[len("data/"):]: make().processed_file() for name, make in PIECES.items()}
