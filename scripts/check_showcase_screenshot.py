#!/usr/bin/env python3
"""Runs the graphics showcase with "--screenshot" in a temporary folder and
checks that it ends well and leaves a PNG that is not a single colour.

Usage: check_showcase_screenshot.py PROGRAM
Needs a display (the tests run it under scripts/with_display.sh)."""
import os
import struct
import subprocess
import sys
import tempfile
import zlib


def decode_png(path):
    """The rows of an 8-bit RGB or RGBA, non-interlaced PNG as bytes, and the
    bytes per pixel."""
    with open(path, "rb") as file:
        data = file.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    position = 8
    compressed = b""
    width = height = 0
    pixel_size = 0
    while position + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        position += 12 + length
        if kind == b"IHDR":
            width, height, depth, color_type, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or color_type not in (2, 6) or interlace != 0:
                raise ValueError(f"unexpected PNG kind: depth {depth}, colour type {color_type}, interlace {interlace}")
            pixel_size = 3 if color_type == 2 else 4
        elif kind == b"IDAT":
            compressed += body
        elif kind == b"IEND":
            break
    if pixel_size == 0:
        raise ValueError("no IHDR chunk")
    raw = zlib.decompress(compressed)
    stride = width * pixel_size
    if len(raw) != height * (stride + 1):
        raise ValueError(f"{len(raw)} bytes of pixels for {width} x {height}")
    rows = []
    previous = bytearray(stride)
    for row in range(height):
        start = row * (stride + 1)
        method = raw[start]
        line = bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - pixel_size] if i >= pixel_size else 0
            up = previous[i]
            upper_left = previous[i - pixel_size] if i >= pixel_size else 0
            if method == 1:
                line[i] = (line[i] + left) & 0xFF
            elif method == 2:
                line[i] = (line[i] + up) & 0xFF
            elif method == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif method == 4:
                estimate = left + up - upper_left
                distances = (abs(estimate - left), abs(estimate - up), abs(estimate - upper_left))
                nearest = (left, up, upper_left)[distances.index(min(distances))]
                line[i] = (line[i] + nearest) & 0xFF
            elif method != 0:
                raise ValueError(f"unknown filter {method} in row {row}")
        rows.append(bytes(line))
        previous = line
    return rows, pixel_size


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    program = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as folder:
        environment = dict(os.environ, HOME=os.path.join(folder, "home"), XDG_DATA_HOME=os.path.join(folder, "xdg"),
                           VELLMARA_NONINTERACTIVE="1")
        environment.setdefault("ALSOFT_DRIVERS", "null")
        environment.setdefault("LIBGL_ALWAYS_SOFTWARE", "1")
        # The software driver is unloaded when the window closes, so the few
        # allocations it keeps for the life of the process are reported at
        # exit from a module that no longer has a name, and no suppression can
        # tell them from the program's own. The GL test programs keep the
        # driver loaded and check the framework for leaks instead.
        environment["ASAN_OPTIONS"] = ":".join(filter(None, [environment.get("ASAN_OPTIONS"), "detect_leaks=0"]))
        os.makedirs(environment["HOME"])
        os.makedirs(environment["XDG_DATA_HOME"])
        screenshot = os.path.join(folder, "showcase.png")
        status = subprocess.run([program, "--screenshot", screenshot], cwd=folder, env=environment, timeout=100).returncode
        if status != 0:
            print(f"the showcase ended with status {status}")
            return 1
        if not os.path.isfile(screenshot):
            print("the showcase wrote no screenshot")
            return 1
        rows, pixel_size = decode_png(screenshot)
        colors = {row[i:i + pixel_size] for row in rows for i in range(0, len(row), pixel_size)}
        print(f"screenshot {len(rows[0]) // pixel_size} x {len(rows)} with {len(colors)} colours")
        if len(colors) < 2:
            print("the screenshot is a single colour")
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
