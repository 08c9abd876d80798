"""The racetracks ("data/racetracks/*.trk") and the three track catalogues.

Each racetrack is a closed, flat circuit drawn as a rounded polygon: corner
points joined by straights, each corner rounded with its own radius. Control
points spaced evenly along it make the centre line, which the game turns
into a Catmull-Rom curve; the start sits in the middle of the first
straight, where five control points in a row keep the curve straight
through the start line and the grid.

A racetrack's bundle holds:
- "racetrack": the centre line (spline path), the road, barrier and collider
  pieces bent along it, and the track information (names, half width);
- "ground": a filled patch of grass under the whole circuit, framed by a bank;
- "start_line": the start/finish line decal across the road;
- "grid_0" ... "grid_7": grid spots on the road just past the line, facing the
  way round, so that a race is one lap from the grid to the finish;
- "finish": the finish zone across the line, naming the next racetrack;
- grandstands with spectator crowds, trees, tyre stacks and billboards beside
  the track.
"""
import math
import random

import numpy as np
from PIL import Image

from interface_art import png_bytes
from track_bundle import (DECAL_COMPONENT, FINISH_ZONE_COMPONENT, GRID_SPOT_COMPONENT, MESH_COMPONENT,
                          SPECTATOR_COMPONENT, SPLINE_MESH_COMPONENT, SPLINE_PATH_COMPONENT,
                          TRACK_INFORMATION_COMPONENT, Bundle)
from track_pieces import BARRIER_OUTER, COLLIDER, KERB, PIECE_LENGTH, TARMAC, piece_path

PALETTE_MATERIAL = "data/materials/palette64.mat"
# The ground's material draws both sides: the bands of a filled spline's border
# face up or down depending on which way its outline runs.
GROUND_MATERIAL = "data/materials/ground.mat"
LINE_MATERIAL = "data/materials/start_finish_line.mat"
LINE_TEXTURE = "data/textures/start_finish_line.png"

CONTROL_SPACING = 20.0  # m between control points, about
GRID_SPOTS = 8
GROUND_MARGIN = 45.0  # m of grass between the outermost track and the bank
SCENERY_CLEARANCE = 20.0  # m from the centre line to anything beside the track


class Layout:
    def __init__(self, file_name, track_name, corners, trees):
        self.file_name = file_name
        self.track_name = track_name
        # (x, z, radius): the driving order; the start is on the straight
        # from the first corner to the second.
        self.corners = corners
        self.trees = trees


LAYOUTS = [
    Layout("default", "Harbour Ring", [(-60, 100, 45), (-60, -180, 40), (100, -180, 40), (100, 100, 45)], 40),
    Layout("quarry", "Quarry Loop", [(0, 120, 40), (0, -170, 40), (130, -170, 35), (130, -40, 35),
                                    (250, -40, 35), (250, 120, 40)], 50),
    Layout("canyon", "Canyon Run", [(0, 160, 40), (0, -200, 40), (90, -260, 40), (210, -200, 40),
                                   (150, -70, 35), (280, 20, 40), (200, 170, 45)], 60),
]


# -- The centre line ---------------------------------------------------------

def rounded_polygon(corners, step=0.5):
    """Points every step or less along the straights and arcs, from the
    middle of the first straight round and back."""
    count = len(corners)
    points = np.array([(x, z) for x, z, _ in corners], dtype=float)
    path = []
    for index in range(count):
        previous, corner, following = points[index - 1], points[index], points[(index + 1) % count]
        into = (corner - previous) / np.linalg.norm(corner - previous)
        out = (following - corner) / np.linalg.norm(following - corner)
        turn = math.atan2(into[0] * out[1] - into[1] * out[0], float(np.dot(into, out)))
        radius = corners[index][2]
        cut = radius * math.tan(abs(turn) / 2)
        start = corner - into * cut
        # The arc's centre lies on the inside of the turn.
        normal = np.array([-into[1], into[0]]) * (1 if turn > 0 else -1)
        centre = start + normal * radius
        begin = math.atan2(*(start - centre)[::-1])
        steps = max(2, int(radius * abs(turn) / step))
        for k in range(steps):
            angle = begin + turn * k / steps
            path.append(centre + radius * np.array([math.cos(angle), math.sin(angle)]))
        end = corner + out * cut
        straight = np.linalg.norm(following - corner) - cut - radius * math.tan(
            abs(turn_at(points, (index + 1) % count)) / 2)
        if straight < 0:
            raise ValueError("corners %d and %d overlap" % (index, index + 1))
        for k in range(max(1, int(straight / step))):
            path.append(end + out * straight * k / max(1, int(straight / step)))
    path = np.array(path)
    # Begin in the middle of the straight after the first corner.
    first_straight_middle = (points[0] + points[1]) / 2
    begin = int(np.argmin(np.linalg.norm(path - first_straight_middle, axis=1)))
    return np.roll(path, -begin, axis=0)


def turn_at(points, index):
    previous, corner, following = points[index - 1], points[index], points[(index + 1) % len(points)]
    into, out = corner - previous, following - corner
    return math.atan2(into[0] * out[1] - into[1] * out[0], float(np.dot(into, out)))


def control_points(corners):
    """Evenly spaced points along the rounded polygon, the first at the start."""
    path = rounded_polygon(corners)
    closed = np.vstack([path, path[:1]])
    lengths = np.concatenate([[0.0], np.cumsum(np.linalg.norm(np.diff(closed, axis=0), axis=1))])
    count = max(8, int(round(lengths[-1] / CONTROL_SPACING)))
    targets = lengths[-1] * np.arange(count) / count
    xs = np.interp(targets, lengths, closed[:, 0])
    zs = np.interp(targets, lengths, closed[:, 1])
    return [(round(float(x), 3), round(float(z), 3)) for x, z in zip(xs, zs)]


def catmull_rom(points, samples_per_segment=40):
    """The closed curve the game makes of the control points, sampled: the
    same segments (Bezier handles a sixth of the neighbours' span away)."""
    p = np.array(points, dtype=float)
    count = len(p)
    out = []
    for k in range(count):
        p0, p3 = p[k], p[(k + 1) % count]
        p1 = p0 + (p3 - p[k - 1]) / 6
        p2 = p3 - (p[(k + 2) % count] - p0) / 6
        for s in np.arange(samples_per_segment) / samples_per_segment:
            out.append((1 - s) ** 3 * p0 + 3 * (1 - s) ** 2 * s * p1 + 3 * (1 - s) * s ** 2 * p2 + s ** 3 * p3)
    return np.array(out)


def check_layout(layout, curve):
    """Fails the build on a racetrack whose far-apart parts come so close
    that their barriers would meet."""
    steps = np.linalg.norm(np.diff(np.vstack([curve, curve[:1]]), axis=0), axis=1)
    along = np.concatenate([[0.0], np.cumsum(steps)[:-1]])
    length = float(steps.sum())
    if not 300.0 <= length <= 2000.0:
        raise ValueError("%s is %.0f m long" % (layout.file_name, length))
    for index in range(0, len(curve), 4):
        gap = np.abs(along - along[index])
        gap = np.minimum(gap, length - gap)
        far = gap > 4 * COLLIDER
        nearest = np.min(np.linalg.norm(curve[far] - curve[index], axis=1))
        if nearest < 2 * COLLIDER + 8:
            raise ValueError("%s comes within %.1f m of itself" % (layout.file_name, nearest))
    return length


# -- Frames ------------------------------------------------------------------

def frame(x_axis, y_axis, z_axis, position):
    """A node's matrix: the three axes, then the position."""
    return [*x_axis, 0.0, *y_axis, 0.0, *z_axis, 0.0, *position, 1.0]


def translation(x, y, z):
    return frame((1, 0, 0), (0, 1, 0), (0, 0, 1), (x, y, z))


def heading_frame(position, forward, scale=(1.0, 1.0, 1.0), y=0.0):
    """Standing at position (x, z) with -Z along forward: +X to the right."""
    fx, fz = forward
    sx, sy, sz = scale
    return frame((-fz * sx, 0.0, fx * sx), (0.0, sy, 0.0), (-fx * sz, 0.0, -fz * sz), (position[0], y, position[1]))


# -- The racetrack -----------------------------------------------------------

class Racetrack:
    def __init__(self, layout, next_track, key_prefix):
        self.layout = layout
        self.points = control_points(layout.corners)
        self.curve = catmull_rom(self.points)
        self.length = check_layout(layout, self.curve)
        start, ahead = np.array(self.points[0]), np.array(self.points[1])
        self.start = start
        self.forward = (ahead - start) / np.linalg.norm(ahead - start)
        self.right = np.array([-self.forward[1], self.forward[0]])
        self.next_track = next_track
        self.bundle = Bundle(key_prefix)
        self.placed = []  # (x, z, radius) of scenery already placed

    def along_start(self, distance, across=0.0):
        return self.start + self.forward * distance + self.right * across

    def clear_of_track(self, position, clearance):
        return np.min(np.linalg.norm(self.curve - position, axis=1)) >= clearance

    def clear_of_scenery(self, position, radius):
        return all(math.hypot(position[0] - x, position[1] - z) >= radius + r for x, z, r in self.placed)

    def build(self):
        self.add_racetrack()
        self.add_ground()
        self.add_start()
        self.add_grandstands()
        self.add_scenery()
        return self.bundle.track_file(self.layout.track_name)

    def add_racetrack(self):
        bundle = self.bundle
        path = {"spline_path_data": [{"is_closed": True, "points": [
            {"point_to_spline": translation(float(x), 0.0, float(z))} for x, z in self.points]}]}
        material = bundle.material(PALETTE_MATERIAL)
        bundle.node("racetrack", translation(0, 0, 0),
                    (SPLINE_PATH_COMPONENT, path),
                    (SPLINE_MESH_COMPONENT, {"mesh": bundle.mesh(piece_path("road")), "material": material}),
                    (SPLINE_MESH_COMPONENT, {"mesh": bundle.mesh(piece_path("barrier")), "material": material}),
                    (SPLINE_MESH_COMPONENT, {"mesh": bundle.mesh(piece_path("road_collider"))}),
                    (TRACK_INFORMATION_COMPONENT, {"track_name": self.layout.track_name,
                                                   "next_track": self.next_track, "width": TARMAC}))

    def ground_outline(self):
        """An ellipse around the circuit with room to spare, 16 points."""
        low, high = self.curve.min(axis=0), self.curve.max(axis=0)
        centre = (low + high) / 2
        radii = ((high - low) / 2 + COLLIDER + GROUND_MARGIN) * math.sqrt(2)
        self.ground = (centre, radii)
        return [(float(centre[0] + radii[0] * math.cos(2 * math.pi * k / 16)), -0.03,
                 float(centre[1] + radii[1] * math.sin(2 * math.pi * k / 16))) for k in range(16)]

    def on_ground(self, position, margin):
        centre, radii = self.ground
        inner = radii / math.sqrt(2) - margin
        return abs(position[0] - centre[0]) < inner[0] and abs(position[1] - centre[1]) < inner[1]

    def add_ground(self):
        bundle = self.bundle
        path = {"spline_path_data": [{"is_closed": True, "points": [
            {"point_to_spline": translation(*point)} for point in self.ground_outline()]}]}
        bundle.node("ground", translation(0, 0, 0), (SPLINE_PATH_COMPONENT, path),
                    (SPLINE_MESH_COMPONENT, {"mesh": bundle.mesh(piece_path("ground_border")),
                                             "material": bundle.material(GROUND_MATERIAL), "is_filled": True}))

    def add_start(self):
        bundle = self.bundle
        forward = tuple(float(v) for v in self.forward)
        start = tuple(float(v) for v in self.start)
        # The decal projects down onto the road through a box 1 m high,
        # across the road and kerbs and 2 m along it.
        right = (-forward[1] * 2 * KERB, 0.0, forward[0] * 2 * KERB)
        along = (forward[0] * 2.0, 0.0, forward[1] * 2.0)
        bundle.node("start_line", frame(right, along, (0.0, 2.0, 0.0), (start[0], -0.5, start[1])),
                    (DECAL_COMPONENT, {"material": bundle.material(LINE_MATERIAL)}))
        # Grid spots in two staggered columns, pole position furthest ahead.
        for index in range(GRID_SPOTS):
            distance = 8.0 + 5.0 * (GRID_SPOTS - 1 - index)
            spot = self.along_start(distance, 3.0 if index % 2 else -3.0)
            bundle.node("grid_%d" % index, heading_frame(tuple(map(float, spot)), forward),
                        (GRID_SPOT_COMPONENT, {"index": index}))
        # Across the line; its third axis points back, so driving on crosses it.
        bundle.node("finish", heading_frame(start, forward, scale=(2 * (KERB + 1.0), 10.0, 2.0)),
                    (FINISH_ZONE_COMPONENT, {"next_track": self.next_track}))

    def add_object(self, name, mesh, node_to_world, *components):
        bundle = self.bundle
        bundle.node(name, node_to_world, (MESH_COMPONENT, {"mesh": bundle.mesh(piece_path(mesh)),
                                                           "material": bundle.material(PALETTE_MATERIAL)}),
                    *components)

    def add_grandstands(self):
        """Two stands outside the start straight, facing the road."""
        depth = BARRIER_OUTER + 4.0 + 3.2
        distances = (-30.0, 30.0)
        away = -self.right
        if not all(self.clear_of_track(self.along_start(distance) + away * depth, depth - 1.0) for distance in distances):
            away = self.right
        facing = tuple(float(v) for v in -away)
        for index, distance in enumerate(distances):
            position = self.start + self.forward * distance + away * depth
            self.placed.append((float(position[0]), float(position[1]), 9.0))
            self.add_object("grandstand_%d" % index, "grandstand", heading_frame(tuple(map(float, position)), facing),
                            (SPECTATOR_COMPONENT, None))

    def add_scenery(self):
        """Tyre stacks and billboards at the corners' outsides, trees around."""
        generator = random.Random(self.layout.file_name)
        points = np.array(self.points, dtype=float)
        corner_number = 0
        for index in range(len(points)):
            before, here, after = points[index - 1], points[index], points[(index + 1) % len(points)]
            turn = turn_at(np.array([before, here, after]), 1)
            if abs(turn) < 0.2:
                continue
            # Outside of the turn.
            tangent = (after - before) / np.linalg.norm(after - before)
            outside = np.array([-tangent[1], tangent[0]]) * (-1 if turn > 0 else 1)
            position = here + outside * (BARRIER_OUTER + 3.0)
            if self.clear_of_track(position, BARRIER_OUTER + 2.0) and self.clear_of_scenery(position, 1.0):
                self.placed.append((float(position[0]), float(position[1]), 1.0))
                self.add_object("tyres_%d" % corner_number, "tyre_stack", translation(position[0], 0.0, position[1]))
                corner_number += 1
        signs = 0
        for index in range(2, len(points), 7):
            here, after = points[index], points[(index + 1) % len(points)]
            tangent = (after - here) / np.linalg.norm(after - here)
            for side in (-1, 1):
                normal = np.array([-tangent[1], tangent[0]]) * side
                position = here + normal * (SCENERY_CLEARANCE + 2.0)
                if self.clear_of_track(position, SCENERY_CLEARANCE) and self.clear_of_scenery(position, 5.0):
                    self.placed.append((float(position[0]), float(position[1]), 5.0))
                    self.add_object("billboard_%d" % signs, "billboard",
                                    heading_frame(tuple(map(float, position)), tuple(map(float, -normal))))
                    signs += 1
                    break
        planted = 0
        for _ in range(self.layout.trees * 20):
            if planted == self.layout.trees:
                break
            centre, radii = self.ground
            position = centre + (np.array([generator.random(), generator.random()]) * 2 - 1) * radii / math.sqrt(2)
            if (self.on_ground(position, 8.0) and self.clear_of_track(position, SCENERY_CLEARANCE + 4.0)
                    and self.clear_of_scenery(position, 3.0)):
                self.placed.append((float(position[0]), float(position[1]), 3.0))
                x, z = (round(float(v), 2) for v in position)
                self.add_object("tree_%d" % planted, "tree", translation(x, 0.0, z))
                planted += 1


# -- The start/finish line ---------------------------------------------------

def start_line_texture():
    """Two rows of black and white squares, 16 across."""
    cell = 16
    rows, columns = 2, 16
    pixels = np.zeros((rows * cell, columns * cell, 3), dtype=np.uint8)
    for row in range(rows):
        for column in range(columns):
            shade = 235 if (row + column) % 2 == 0 else 20
            pixels[row * cell:(row + 1) * cell, column * cell:(column + 1) * cell] = shade
    return png_bytes(Image.fromarray(pixels, "RGB"))


LINE_MATERIAL_FILE = {"albedo_map": LINE_TEXTURE, "metalness": 0.0, "roughness": 0.7}
GROUND_MATERIAL_FILE = {"albedo_map": "data/textures/palette64.png", "metalness": 0.0, "roughness": 0.9,
                        "double_sided": True}


# -- Catalogues --------------------------------------------------------------

def catalogues():
    """The three catalogues of the pieces the racetracks use."""
    objects = [{"name": name, "mesh": piece_path(name), "material": PALETTE_MATERIAL, "tags": tags}
               for name, tags in (("grandstand", ["building", "spectators"]), ("tree", ["nature"]),
                                  ("tyre_stack", ["barrier"]), ("billboard", ["sign"]))]
    splines = [
        {"name": "Road", "mesh": piece_path("road"), "material": PALETTE_MATERIAL, "tags": ["road"]},
        {"name": "Barrier", "mesh": piece_path("barrier"), "material": PALETTE_MATERIAL, "tags": ["barrier"]},
        {"name": "Road collider", "mesh": piece_path("road_collider"), "tags": ["collider"]},
        {"name": "Ground", "mesh": piece_path("ground_border"), "material": GROUND_MATERIAL, "is_filled": True,
         "tags": ["ground"]},
    ]
    segments = [{"mesh": piece_path("road"), "material": PALETTE_MATERIAL, "tags": ["road"], "can_flip": True,
                 "attachment_points": [{"left": [-TARMAC, 0.0, 0.0], "right": [TARMAC, 0.0, 0.0]},
                                       {"left": [-TARMAC, 0.0, -PIECE_LENGTH],
                                        "right": [TARMAC, 0.0, -PIECE_LENGTH]}]}]
    return {
        "track_objects_list.json": {"track_objects": objects},
        "track_splines_list.json": {"spline_objects": splines},
        "track_segments_list.json": {"track_segments": segments},
    }


def build_racetracks():
    """Relative path -> bytes of every racetrack file."""
    files = {}
    for number, layout in enumerate(LAYOUTS):
        following = LAYOUTS[(number + 1) % len(LAYOUTS)].file_name
        racetrack = Racetrack(layout, following, 0x7ace0000 + number)
        files["racetracks/%s.trk" % layout.file_name] = racetrack.build()
    return files


def build_track_data(json_bytes):
    """Every racetrack file, the catalogues and the start line's look."""
    files = build_racetracks()
    files.update({name: json_bytes(catalogue) for name, catalogue in catalogues().items()})
    files[LINE_TEXTURE[len("data/"):]] = start_line_texture()
    files[LINE_MATERIAL[len("data/"):]] = json_bytes(LINE_MATERIAL_FILE)
    files[GROUND_MATERIAL[len("data/"):]] = json_bytes(GROUND_MATERIAL_FILE)
    return files
