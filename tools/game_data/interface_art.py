"""The 2D art: the two sprite sheets with their textures, the logos of the
title scene, the tachometer dial and needle, the smoke particle and the two
palette textures.

Shapes are drawn at four times their size and averaged down (in
premultiplied alpha), which gives smooth edges. Every image is plain
arithmetic or text in the built-in font, so the same bytes come out on every
run.
"""
import io
import math
import os

import numpy as np
from PIL import Image, ImageDraw, ImageFilter, ImageFont

from palette import PALETTE_256, PALETTE_64

SUPERSAMPLING = 4
FONT_PATH = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "built_in_font",
                         "DejaVuSans-Bold.ttf")

# The widget kit tints white nine-slice art with its palette colours.
NINE_SLICE_PIECE = 16
NINE_SLICE_BLOCK = 3 * NINE_SLICE_PIECE
NINE_SLICE_CORNER_RADIUS = 14
NINE_SLICE_OUTLINE = 3
# Prefix -> (rounded corners, outline only).
NINE_SLICE_STYLES = {
    "nine_slice_round": (True, False),
    "nine_slice_round_outline": (True, True),
    "nine_slice_square": (False, False),
    "nine_slice_square_outline": (False, True),
    "nine_slice_flat": (False, False),
}

# Where the needle turns, in the needle image's pixels: the game places the
# needle's origin there. 180 degrees at 0 rpm, 30 degrees less per 1000 rpm,
# turning clockwise on screen as the engine speeds up.
NEEDLE_PIVOT = (14.5, 225.5)
NEEDLE_SIZE = (29, 240)
DIAL_SIZE = 512
DIAL_MAXIMUM_RPM = 9000
DIAL_RED_LINE_RPM = 7200


def png_bytes(image):
    output = io.BytesIO()
    image.save(output, format="PNG", optimize=True)
    return output.getvalue()


def canvas(width, height):
    """A transparent supersampled RGBA canvas for an image of width x height."""
    return Image.new("RGBA", (width * SUPERSAMPLING, height * SUPERSAMPLING), (0, 0, 0, 0))


def downsample(image):
    width, height = image.size
    premultiplied = image.convert("RGBa")
    smaller = premultiplied.resize((width // SUPERSAMPLING, height // SUPERSAMPLING), Image.Resampling.BOX)
    return smaller.convert("RGBA")


def font(size):
    return ImageFont.truetype(FONT_PATH, size * SUPERSAMPLING)


def scaled(values):
    return [value * SUPERSAMPLING for value in values]


# ---------------------------------------------------------------------------
# Sprite sheets


def nine_slice_block(rounded, outline):
    """One 48 x 48 block of white art whose nine 16 x 16 pieces make a box."""
    image = canvas(NINE_SLICE_BLOCK, NINE_SLICE_BLOCK)
    draw = ImageDraw.Draw(image)
    radius = NINE_SLICE_CORNER_RADIUS if rounded else 0
    full = scaled([0, 0, NINE_SLICE_BLOCK, NINE_SLICE_BLOCK])
    full[2] -= 1
    full[3] -= 1
    draw.rounded_rectangle(full, radius=radius * SUPERSAMPLING, fill=(255, 255, 255, 255))
    if outline:
        inset = NINE_SLICE_OUTLINE * SUPERSAMPLING
        inner = [full[0] + inset, full[1] + inset, full[2] - inset, full[3] - inset]
        inner_radius = max(0, radius - NINE_SLICE_OUTLINE) * SUPERSAMPLING
        draw.rounded_rectangle(inner, radius=inner_radius, fill=(255, 255, 255, 0))
    return downsample(image)


def hud_sheet():
    """The heads-up-display sheet: five nine-slice sets in a row, each piece
    named prefix + digit (0 top-left, row by row, to 8 bottom-right)."""
    gap = 4
    texture = Image.new("RGBA", (256, 64), (255, 255, 255, 0))
    sprites = []
    for block, (prefix, (rounded, outline)) in enumerate(NINE_SLICE_STYLES.items()):
        left = block * (NINE_SLICE_BLOCK + gap)
        top = 8
        texture.paste(nine_slice_block(rounded, outline), (left, top))
        for piece in range(9):
            sprites.append({
                "name": "%s%d" % (prefix, piece),
                "x": left + (piece % 3) * NINE_SLICE_PIECE,
                "y": top + (piece // 3) * NINE_SLICE_PIECE,
                "width": NINE_SLICE_PIECE,
                "height": NINE_SLICE_PIECE,
            })
    description = {"version": 2, "texture": "data/interface/heads_up_display.png", "sprites": sprites}
    return description, texture


def interface_sheet():
    """The general interface sheet: a white square and a white disc that
    interface code can tint and stretch."""
    image = canvas(64, 32)
    draw = ImageDraw.Draw(image)
    draw.rectangle(scaled([0, 0, 32, 32]), fill=(255, 255, 255, 255))
    draw.ellipse(scaled([33, 1, 63, 31]), fill=(255, 255, 255, 255))
    description = {
        "version": 2,
        "texture": "data/interface/interface_sheet.png",
        "sprite_width": 32,
        "sprite_height": 32,
        "sprites": [{"name": "white_square", "x": 0, "y": 0}, {"name": "white_disc", "x": 32, "y": 0}],
    }
    return description, downsample(image)


# ---------------------------------------------------------------------------
# Logos


def fitting_text_size(text, width, largest):
    """The largest text size up to largest at which text is at most width
    pixels wide."""
    size = largest
    while size > 8 and font(size).getlength(text) > width * SUPERSAMPLING:
        size -= 2
    return size


def text_layer(size, text, text_size, position, fill, outline=None, outline_width=0, anchor="mm"):
    """Text drawn on its own supersampled layer."""
    layer = canvas(*size)
    draw = ImageDraw.Draw(layer)
    # The whole outline first, so that no letter's outline covers its neighbour.
    if outline_width:
        draw.text(scaled(position), text, font=font(text_size), fill=outline, anchor=anchor,
                  stroke_width=outline_width * SUPERSAMPLING, stroke_fill=outline)
    draw.text(scaled(position), text, font=font(text_size), fill=fill, anchor=anchor)
    return layer


def shear(layer, amount):
    """Leans a layer to the right by amount (x shift per unit of height),
    keeping its vertical middle in place."""
    width, height = layer.size
    return layer.transform((width, height), Image.Transform.AFFINE, (1, amount, -amount * height / 2, 0, 1, 0),
                           resample=Image.Resampling.BICUBIC)


def vertical_gradient(size, top_color, bottom_color):
    width, height = size
    t = np.linspace(0.0, 1.0, height)[:, None, None]
    colors = np.array(top_color, dtype=float) * (1 - t) + np.array(bottom_color, dtype=float) * t
    return Image.fromarray(np.repeat(colors, width, axis=1).round().astype(np.uint8), "RGB")


def game_logo():
    """The title: "VELLMARA" in a leaning orange-to-red gradient with a dark
    outline, speed streaks, and a chequered band beneath."""
    size = (1024, 400)
    image = canvas(*size)
    draw = ImageDraw.Draw(image)
    # Speed streaks on the left.
    for row, length in enumerate((230, 300, 260, 190)):
        y = 120 + row * 34
        draw.rounded_rectangle(scaled([40 + (300 - length), y, 340, y + 14]), radius=7 * SUPERSAMPLING,
                               fill=(255, 255, 255, 150))
    # Chequered band.
    band_top, square = 292, 22
    for column in range(30):
        for row in range(2):
            x = 182 + column * square
            color = (30, 30, 34, 255) if (column + row) % 2 == 0 else (245, 245, 245, 255)
            draw.rectangle(scaled([x, band_top + row * square, x + square, band_top + (row + 1) * square]), fill=color)
    # Title: outline and shadow first, then the gradient-filled letters.
    position = (560, 190)
    shadow = text_layer(size, "VELLMARA", 150, (position[0] + 8, position[1] + 10), (0, 0, 0, 140), (0, 0, 0, 140), 10)
    outline = text_layer(size, "VELLMARA", 150, position, (28, 24, 40, 255), (28, 24, 40, 255), 10)
    letters = text_layer(size, "VELLMARA", 150, position, (255, 255, 255, 255))
    gradient = vertical_gradient(letters.size, (255, 214, 64), (232, 52, 40)).convert("RGBA")
    gradient.putalpha(letters.getchannel("A"))
    for layer in (shadow, outline, gradient):
        image.alpha_composite(shear(layer, 0.22))
    return downsample(image)


def studio_logo(name, emblem, colors):
    """A round emblem beside the studio's name, 640 x 320."""
    background, foreground, accent = colors
    size = (640, 320)
    image = canvas(*size)
    draw = ImageDraw.Draw(image)
    draw.ellipse(scaled([20, 40, 260, 280]), fill=background, outline=accent, width=10 * SUPERSAMPLING)
    emblem(draw, (140, 160))
    text_size = fitting_text_size(name, 340, 72)
    image.alpha_composite(text_layer(size, name, text_size, (284, 160), foreground, (20, 20, 24, 255), 4, anchor="lm"))
    return downsample(image)


def marsh_emblem(draw, centre):
    """Reeds over rippling water."""
    cx, cy = centre
    for dx, height in ((-50, 110), (-18, 140), (14, 120), (46, 95)):
        draw.line(scaled([cx + dx, cy + 50, cx + dx + 8, cy + 50 - height]), fill=(240, 230, 180, 255),
                  width=9 * SUPERSAMPLING)
        draw.ellipse(scaled([cx + dx + 1, cy + 42 - height, cx + dx + 17, cy + 84 - height]), fill=(150, 90, 50, 255))
    for row in range(3):
        y = cy + 58 + row * 18
        points = [(cx - 66 + step * 3.3, y + 5 * math.sin(step * 0.5)) for step in range(41)]
        draw.line([value * SUPERSAMPLING for point in points for value in point], fill=(170, 220, 235, 255),
                  width=6 * SUPERSAMPLING)


def bird_emblem(draw, centre):
    """A swooping bird: two swept wings, a body and a beak."""
    cx, cy = centre
    wing = [(cx - 95, cy - 40), (cx - 10, cy + 5), (cx + 10, cy + 5), (cx + 95, cy - 40), (cx + 20, cy + 35),
            (cx - 20, cy + 35)]
    draw.polygon(scaled([value for point in wing for value in point]), fill=(250, 250, 250, 255))
    draw.ellipse(scaled([cx - 22, cy - 5, cx + 22, cy + 60]), fill=(250, 250, 250, 255))
    draw.ellipse(scaled([cx - 18, cy - 40, cx + 18, cy - 4]), fill=(250, 250, 250, 255))
    draw.polygon(scaled([cx - 7, cy - 10, cx + 7, cy - 10, cx, cy + 8]), fill=(255, 170, 40, 255))
    draw.ellipse(scaled([cx - 9, cy - 30, cx - 1, cy - 22]), fill=(30, 30, 40, 255))
    draw.ellipse(scaled([cx + 1, cy - 30, cx + 9, cy - 22]), fill=(30, 30, 40, 255))


def publisher_logo():
    """A hexagon with a bold C cut into it, beside "CORVANIX", 1536 x 768 (the
    title scene shows it at a sixteenth of its size)."""
    size = (1536, 768)
    image = canvas(*size)
    draw = ImageDraw.Draw(image)
    cx, cy, radius = 330, 384, 280
    hexagon = [(cx + radius * math.cos(math.radians(30 + 60 * k)), cy + radius * math.sin(math.radians(30 + 60 * k)))
               for k in range(6)]
    draw.polygon(scaled([value for point in hexagon for value in point]), fill=(46, 159, 255, 255))
    draw.ellipse(scaled([cx - 170, cy - 170, cx + 170, cy + 170]), fill=(255, 255, 255, 255))
    draw.ellipse(scaled([cx - 95, cy - 95, cx + 95, cy + 95]), fill=(46, 159, 255, 255))
    draw.rectangle(scaled([cx + 40, cy - 60, cx + 200, cy + 60]), fill=(46, 159, 255, 255))
    text_size = fitting_text_size("CORVANIX", 860, 200)
    image.alpha_composite(text_layer(size, "CORVANIX", text_size, (660, 384), (255, 255, 255, 255), (20, 40, 70, 255), 12,
                                     anchor="lm"))
    return downsample(image)


# ---------------------------------------------------------------------------
# Tachometer


def dial_direction(rpm):
    """Screen direction (x right, y down) of the needle at an engine speed."""
    degrees = 180.0 - rpm / 1000.0 * 30.0
    radians = math.radians(degrees)
    # The needle points up at 0 degrees and turns counter-clockwise on screen
    # as the rotation grows.
    return -math.sin(radians), -math.cos(radians)


def tachometer_dial():
    """A light gauge face: ticks every 500 rpm, numbers every 1000, a red
    zone from the rev limit, and a clear lower-right quarter where the game
    writes the gear."""
    size = DIAL_SIZE
    image = canvas(size, size)
    draw = ImageDraw.Draw(image)
    c = size / 2
    draw.ellipse(scaled([4, 4, size - 4, size - 4]), fill=(36, 38, 46, 255))
    draw.ellipse(scaled([22, 22, size - 22, size - 22]), fill=(238, 236, 228, 255))
    # Red zone arc.
    red = []
    steps = 24
    for step in range(steps + 1):
        rpm = DIAL_RED_LINE_RPM + (DIAL_MAXIMUM_RPM - DIAL_RED_LINE_RPM) * step / steps
        dx, dy = dial_direction(rpm)
        red.append((c + dx * 222, c + dy * 222))
    for step in range(steps, -1, -1):
        rpm = DIAL_RED_LINE_RPM + (DIAL_MAXIMUM_RPM - DIAL_RED_LINE_RPM) * step / steps
        dx, dy = dial_direction(rpm)
        red.append((c + dx * 186, c + dy * 186))
    draw.polygon(scaled([value for point in red for value in point]), fill=(220, 50, 40, 255))
    number_font = font(40)
    for half_thousands in range(0, DIAL_MAXIMUM_RPM // 500 + 1):
        rpm = half_thousands * 500
        dx, dy = dial_direction(rpm)
        major = half_thousands % 2 == 0
        inner = 190 if major else 204
        color = (250, 250, 250, 255) if rpm >= DIAL_RED_LINE_RPM else (30, 30, 36, 255)
        draw.line(scaled([c + dx * inner, c + dy * inner, c + dx * 224, c + dy * 224]), fill=color,
                  width=(8 if major else 4) * SUPERSAMPLING)
        if major:
            draw.text(scaled([c + dx * 155, c + dy * 155]), str(rpm // 1000), font=number_font,
                      fill=(30, 30, 36, 255), anchor="mm")
    draw.text(scaled([c + 70, c - 70]), "x1000", font=font(22), fill=(90, 90, 100, 255), anchor="mm")
    draw.text(scaled([c + 70, c - 44]), "RPM", font=font(22), fill=(90, 90, 100, 255), anchor="mm")
    return downsample(image)


def tachometer_needle():
    """A red needle pointing up, its hub centred on the pivot."""
    width, height = NEEDLE_SIZE
    image = canvas(width, height)
    draw = ImageDraw.Draw(image)
    px, py = NEEDLE_PIVOT
    needle = [(px - 6, py), (px - 1.5, 6), (px + 1.5, 6), (px + 6, py)]
    draw.polygon(scaled([value for point in needle for value in point]), fill=(225, 40, 30, 255))
    draw.ellipse(scaled([px - 14, py - 14, px + 14, py + 14]), fill=(36, 38, 46, 255))
    draw.ellipse(scaled([px - 5, py - 5, px + 5, py + 5]), fill=(160, 160, 170, 255))
    return downsample(image)


# ---------------------------------------------------------------------------
# Particles and palettes


def smoke_particle():
    """A soft white puff: a radial falloff broken up by smoothed noise from
    a fixed seed."""
    size = 64
    generator = np.random.default_rng(20240611)
    noise = Image.fromarray((generator.random((size, size)) * 255).astype(np.uint8), "L")
    noise = np.asarray(noise.filter(ImageFilter.GaussianBlur(3)), dtype=float) / 255.0
    y, x = np.mgrid[0:size, 0:size]
    distance = np.hypot(x + 0.5 - size / 2, y + 0.5 - size / 2) / (size / 2)
    falloff = np.clip(1.0 - distance, 0.0, 1.0) ** 1.6
    alpha = np.clip(falloff * (0.55 + 0.9 * (noise - 0.5) * 2.0 + 0.45), 0.0, 1.0)
    pixels = np.zeros((size, size, 4), dtype=np.uint8)
    pixels[..., :3] = 255
    pixels[..., 3] = (alpha * 255).round().astype(np.uint8)
    return Image.fromarray(pixels, "RGBA")


def build_images():
    """Every image of the data set and the two sprite-sheet descriptions:
    (relative path -> PNG bytes, relative path -> JSON value)."""
    hud_description, hud_texture = hud_sheet()
    interface_description, interface_texture = interface_sheet()
    images = {
        "interface/heads_up_display.png": hud_texture,
        "interface/interface_sheet.png": interface_texture,
        "interface/logo_game.png": game_logo(),
        "interface/logo_Dunmarsh.png": studio_logo("DUNMARSH", marsh_emblem,
                                                   ((40, 110, 100, 255), (255, 255, 255, 255), (240, 230, 180, 255))),
        "interface/logo_ostrel.png": studio_logo("OSTREL", bird_emblem,
                                                 ((220, 80, 60, 255), (255, 255, 255, 255), (255, 200, 80, 255))),
        "interface/logo_corvanix.png": publisher_logo(),
        "interface/basic_tachometer.png": tachometer_dial(),
        "interface/basic_tachometer_needle.png": tachometer_needle(),
        "textures/smoke_particle.png": smoke_particle(),
        "textures/palette256.png": Image.fromarray(PALETTE_256.image(), "RGB"),
        "textures/palette64.png": Image.fromarray(PALETTE_64.image(), "RGB"),
    }
    sheets = {
        "interface/heads_up_display.json": hud_description,
        "interface/interface_sheet.json": interface_description,
    }
    return {path: png_bytes(image) for path, image in images.items()}, sheets
