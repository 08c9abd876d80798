"""Writes racetrack files in the form the game loads: a legacy track file of
version 7 whose chunks are all empty, followed by a node/component bundle
("FNDX", save format 0) that holds the whole racetrack.

Byte layouts, all little-endian:
- varint: 7 bits a byte, low groups first, the high bit set on all but the
  last byte; a string is its length as a varint, its bytes and a zero byte.
- key (a UUID): its high 64 bits, then its low 64 bits, as in its text form.
- matrix: 16 floats, the rows being the three axes and then the position.
- value (a JSON-like structured value): a type byte (0 nil, 1 integer as 64
  bits, 2 float as 32 bits, 3 boolean as a byte, 4 string, 5 array and 6
  structure, each with a 32-bit count and then its elements, a structure's
  each with its name as a string first).
"""
import hashlib
import struct

# Component kinds, by their definition keys.
NODE_COMPONENT = "9349a0b5-5c67-47b3-9415-49003d28e149"
DECAL_COMPONENT = "154a615e-94c8-4d78-af55-a432cdefac26"
MESH_COMPONENT = "68477e07-5c94-4918-acba-df020a78bd93"
SPLINE_PATH_COMPONENT = "93c12b85-6134-488b-9a2f-edf16ba56b4e"
SPLINE_MESH_COMPONENT = "efd4a826-4606-472e-aeeb-a8228d388f2d"
GRID_SPOT_COMPONENT = "4c6545ff-8fd4-4887-9bd6-2e37c6dfaa25"
TRACK_INFORMATION_COMPONENT = "da58ed53-0181-4537-ae54-9bfc30689e22"
FINISH_ZONE_COMPONENT = "de1db5b6-e001-479c-80e2-8f35b5f635b2"
SPECTATOR_COMPONENT = "f541890d-8f33-4926-bc20-5a4e615e23b7"

# Resource categories of the bundle's resource table.
MESH_RESOURCE = 3
MATERIAL_RESOURCE = 4

NODE_NAME_SIZE = 24
NO_KEY = "00000000-0000-0000-0000-000000000000"


def resource_key(path):
    """A resource's key, made from its path so that every racetrack names a
    file by the same key."""
    digest = hashlib.md5(path.encode()).hexdigest()
    return "%s-%s-%s-%s-%s" % (digest[0:8], digest[8:12], digest[12:16], digest[16:20], digest[20:32])


def varint(value):
    out = bytearray()
    while True:
        group = value & 0x7F
        value >>= 7
        out.append(group | 0x80 if value else group)
        if not value:
            return bytes(out)


def string(text):
    encoded = text.encode()
    return varint(len(encoded)) + encoded + b"\0"


def key(text):
    digits = text.replace("-", "")
    return struct.pack("<QQ", int(digits[:16], 16), int(digits[16:], 16))


def matrix(elements):
    return struct.pack("<16f", *elements)


def value(item):
    """A structured value; Python's bool, int, float, str, list and dict."""
    if item is None:
        return b"\0"
    if isinstance(item, bool):
        return struct.pack("<BB", 3, 1 if item else 0)
    if isinstance(item, int):
        return struct.pack("<Bq", 1, item)
    if isinstance(item, float):
        return struct.pack("<Bf", 2, item)
    if isinstance(item, str):
        return b"\4" + string(item)
    if isinstance(item, list):
        return struct.pack("<BI", 5, len(item)) + b"".join(value(element) for element in item)
    if isinstance(item, dict):
        return struct.pack("<BI", 6, len(item)) + b"".join(
            string(name) + value(member) for name, member in sorted(item.items()))
    raise TypeError("no structured form for %r" % (item,))


class Bundle:
    """Nodes at the root, each with its components, and the files they name.
    Node and component keys count up from a start of the racetrack's own, so
    the same racetrack always gives the same bytes."""

    def __init__(self, key_prefix):
        self.key_prefix = key_prefix
        self.key_count = 0
        self.resources = {}  # path -> (key, category)
        self.nodes = []  # (key, name, matrix, components)

    def next_key(self):
        self.key_count += 1
        return "%08x-0000-4000-8000-%012x" % (self.key_prefix, self.key_count)

    def resource(self, path, category):
        """The text key of a file the bundle names; "data/..." paths only."""
        if not path.startswith("data/") or "\\" in path:
            raise ValueError("a bundle names files by their data/ path: %s" % path)
        if path not in self.resources:
            self.resources[path] = (resource_key(path), category)
        return self.resources[path][0]

    def mesh(self, path):
        return self.resource(path, MESH_RESOURCE)

    def material(self, path):
        return self.resource(path, MATERIAL_RESOURCE)

    def node(self, name, node_to_world, *components):
        """Appends a node with its node component and the further
        components, each a (definition key, properties) pair."""
        if len(name.encode()) >= NODE_NAME_SIZE:
            raise ValueError("node name too long: %s" % name)
        node_key = self.next_key()
        keyed = [(self.next_key(), definition, properties)
                 for definition, properties in ((NODE_COMPONENT, None),) + components]
        self.nodes.append((node_key, name, node_to_world, keyed))

    def bundle_bytes(self):
        out = bytearray(b"FNDX")
        out += varint(7) + varint(0)
        out += struct.pack("<I", len(self.resources))
        for path, (resource, category) in sorted(self.resources.items()):
            out += string(path) + key(resource) + struct.pack("<II", category, 0)
        out += struct.pack("<I", len(self.nodes))
        for child_index, (node_key, name, node_to_world, _) in enumerate(self.nodes):
            out += key(node_key) + key(NO_KEY)
            out += name.encode().ljust(NODE_NAME_SIZE, b"\0")
            out += matrix(node_to_world)
            out += struct.pack("<HB", child_index, 1)
            out += key(NO_KEY) + key(NO_KEY) + value(None) + struct.pack("<H", 0)
        for _, _, _, components in self.nodes:
            out += struct.pack("<H", len(components))
            for component_key, definition, properties in components:
                out += key(component_key) + key(definition) + b"\1" + value(properties)
        return bytes(out)

    def track_file(self, track_name):
        """The legacy file around the bundle: version 7, revision 0, then
        empty segment, object, vegetation, spline and decal chunks and the
        track's name."""
        out = bytearray(varint(7) + varint(0))
        for chunk in (b"STRK", b"TOBJ", b"TVEG", b"SPLN", b"DCAL"):
            out += chunk + struct.pack("<H", 0)
        out += string(track_name)
        return bytes(out) + self.bundle_bytes()
