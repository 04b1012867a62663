#!/usr/bin/env python3
"""Draws the nine stock images (48x48 RGBA PNG) that "init" puts into the
image library. Each icon is a few flat shapes on a transparent background,
so the files stay small and are told apart at a glance. Run it again after
changing a shape; the PNG files are kept in the source tree."""
import struct
import sys
import zlib
from pathlib import Path

SIZE = 48


def blank():
    return [[(0, 0, 0, 0)] * SIZE for _ in range(SIZE)]


def rect(img, x0, y0, x1, y1, color):
    for y in range(max(0, y0), min(SIZE, y1)):
        for x in range(max(0, x0), min(SIZE, x1)):
            img[y][x] = color


def disc(img, cx, cy, r, color):
    for y in range(SIZE):
        for x in range(SIZE):
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                img[y][x] = color


def ring(img, cx, cy, r, width, color):
    for y in range(SIZE):
        for x in range(SIZE):
            d = (x - cx) ** 2 + (y - cy) ** 2
            if (r - width) ** 2 <= d <= r * r:
                img[y][x] = color


BLUE = (40, 100, 200, 255)
GREEN = (40, 160, 80, 255)
GREY = (120, 120, 130, 255)
DARK = (50, 50, 60, 255)
WHITE = (245, 245, 245, 255)
ORANGE = (230, 140, 30, 255)
RED = (200, 50, 50, 255)
PURPLE = (130, 70, 180, 255)


def service():
    img = blank()
    ring(img, 24, 24, 20, 6, GREEN)
    for dx, dy in ((0, -1), (0, 1), (-1, 0), (1, 0)):
        rect(img, 24 - 3 + dx * 19, 24 - 3 + dy * 19, 24 + 3 + dx * 19, 24 + 3 + dy * 19, GREEN)
    disc(img, 24, 24, 5, DARK)
    return img


def atm():
    img = blank()
    rect(img, 8, 4, 40, 44, GREY)
    rect(img, 12, 8, 36, 22, BLUE)
    for row in range(3):
        for col in range(3):
            rect(img, 13 + col * 8, 26 + row * 5, 19 + col * 8, 29 + row * 5, WHITE)
    rect(img, 14, 40, 34, 42, DARK)
    return img


def unknown():
    img = blank()
    disc(img, 24, 24, 22, GREY)
    ring(img, 24, 18, 9, 4, WHITE)
    rect(img, 12, 18, 24, 30, GREY)
    rect(img, 22, 26, 27, 33, WHITE)
    rect(img, 22, 36, 27, 41, WHITE)
    return img


def node():
    img = blank()
    rect(img, 4, 6, 44, 34, DARK)
    rect(img, 7, 9, 41, 31, BLUE)
    rect(img, 20, 34, 28, 40, DARK)
    rect(img, 12, 40, 36, 44, DARK)
    return img


def hsm():
    img = blank()
    rect(img, 6, 16, 42, 44, ORANGE)
    ring(img, 24, 16, 12, 4, GREY)
    rect(img, 6, 16, 42, 28, ORANGE)
    disc(img, 24, 28, 4, DARK)
    rect(img, 22, 28, 26, 38, DARK)
    return img


def server():
    img = blank()
    for i in range(3):
        top = 4 + i * 14
        rect(img, 8, top, 40, top + 12, DARK)
        rect(img, 11, top + 5, 28, top + 7, GREY)
        disc(img, 35, top + 6, 2, GREEN)
    return img


def router():
    img = blank()
    disc(img, 24, 24, 22, BLUE)
    rect(img, 22, 6, 26, 42, WHITE)
    rect(img, 6, 22, 42, 26, WHITE)
    for x, y in ((24, 5), (24, 43), (5, 24), (43, 24)):
        disc(img, x, y, 3, WHITE)
    return img


def printer():
    img = blank()
    rect(img, 14, 4, 34, 16, WHITE)
    rect(img, 4, 16, 44, 34, GREY)
    disc(img, 38, 21, 2, GREEN)
    rect(img, 12, 28, 36, 44, WHITE)
    rect(img, 15, 33, 33, 35, DARK)
    rect(img, 15, 38, 33, 40, DARK)
    return img


def switch():
    img = blank()
    rect(img, 2, 14, 46, 34, PURPLE)
    for i in range(6):
        rect(img, 5 + i * 7, 24, 10 + i * 7, 30, DARK)
    rect(img, 5, 17, 43, 20, WHITE)
    return img


IMAGES = {
    "service": service, "atm": atm, "unknown": unknown, "node": node, "hsm": hsm,
    "server": server, "router": router, "printer": printer, "switch": switch,
}


def png(img):
    raw = b"".join(b"\x00" + b"".join(bytes(p) for p in row) for row in img)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    folder = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).parent
    for name, draw in IMAGES.items():
        (folder / f"{name}.png").write_bytes(png(draw()))


if __name__ == "__main__":
    main()
