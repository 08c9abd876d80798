#!/usr/bin/env python3
"""Makes the game's data folder: meshes, materials, textures, interface art,
sprite sheets, sounds, the audio event table, the runtime configuration, the
racetracks and the track catalogues.

    python3 tools/game_data/make_data.py OUTPUT_FOLDER
    python3 tools/game_data/make_data.py --check FOLDER

--check makes the data set again in memory and fails when any of its files
in FOLDER differs, which shows that the build is reproducible.

The build runs it (target game_data) and writes build/<type>/data beside the
game, which reads "data/..." from its working folder. Needs the Debian
packages python3-numpy, python3-pil and vorbis-tools. Every file is made from
fixed seeds and plain arithmetic: the same bytes come out on every run.
"""
import json
import os
import sys

# The build runs this from the source tree: leave no compiled modules there.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from interface_art import build_images  # noqa: E402
from meshes import build_meshes  # noqa: E402
from racetracks import build_track_data  # noqa: E402
from sounds import build_sounds  # noqa: E402
from track_pieces import build_pieces  # noqa: E402

AUDIO_EVENTS = {
    "version": 2,
    "root_path": "data/audio/",
    "audio_events": [
        # The racecar plays all three layers at once and follows the swarm's
        # speed with their pitch.
        {"name": "engine_1", "source": "engine_1.ogg", "looping": True, "volume": 0.5},
        {"name": "engine_2", "source": "engine_2.ogg", "looping": True, "volume": 0.5},
        {"name": "engine_3", "source": "engine_3.ogg", "looping": True, "volume": 0.5},
        {"name": "start_countdown", "source": "start_countdown.ogg", "volume": 0.7},
        {"name": "start", "source": "start.ogg", "volume": 0.7},
        {"name": "crash", "source": ["crash_1.ogg", "crash_2.ogg", "crash_3.ogg"],
         "min_volume": 0.45, "max_volume": 0.7, "min_pitch": 0.85, "max_pitch": 1.25},
        {"name": "music", "source": "music.ogg", "looping": True, "music": True, "streaming": True, "volume": 0.6},
    ],
}

# Painted meshes: white, not metallic, fairly rough, coloured by the palette.
MATERIALS = {
    "materials/palette256.mat": {"albedo_map": "data/textures/palette256.png", "metalness": 0.0, "roughness": 0.8},
    "materials/palette64.mat": {"albedo_map": "data/textures/palette64.png", "metalness": 0.0, "roughness": 0.85},
}

# Tunable values, re-read when the file changes. The file must hold a JSON
# structure with at least one member.
RUNTIME_CONFIGURATION = {"data_set_version": 1}


def json_bytes(value):
    return (json.dumps(value, indent=2, sort_keys=True) + "\n").encode()


def data_set():
    """Relative path -> file bytes of every file of the data set."""
    files = {}
    files.update(build_meshes())
    images, sheets = build_images()
    files.update(images)
    files.update({path: json_bytes(sheet) for path, sheet in sheets.items()})
    files.update(build_sounds())
    files["audio/audio_events.json"] = json_bytes(AUDIO_EVENTS)
    files.update({path: json_bytes(material) for path, material in MATERIALS.items()})
    files["runtime_configuration.json"] = json_bytes(RUNTIME_CONFIGURATION)
    files.update(build_pieces())
    files.update(build_track_data(json_bytes))
    return files


def write_folder(folder, files):
    for relative, contents in sorted(files.items()):
        path = os.path.join(folder, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as file:
            file.write(contents)


def differing_files(folder, files):
    differing = []
    for relative, contents in sorted(files.items()):
        path = os.path.join(folder, relative)
        if not os.path.isfile(path) or open(path, "rb").read() != contents:
            differing.append(relative)
    return differing


def main():
    arguments = sys.argv[1:]
    check = arguments[:1] == ["--check"]
    if check:
        arguments = arguments[1:]
    if len(arguments) != 1:
        sys.exit(__doc__)
    files = data_set()
    if check:
        differing = differing_files(arguments[0], files)
        for relative in differing:
            print("differs from a new run: %s" % relative)
        sys.exit(1 if differing else 0)
    write_folder(arguments[0], files)
    print("%s: %d files, %d bytes" % (arguments[0], len(files), sum(len(contents) for contents in files.values())))


if __name__ == "__main__":
    main()
