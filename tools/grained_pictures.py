#!/usr/bin/python3
"""Pictures that cost about what photographs of their size cost to decode, the same byte for byte
from the same seed: a smooth field of colour from a coarse random grid with fine grain over it.
The measuring scripts make their picture folders with it (tools/first-frame.sh imports picture;
tools/saver-memory.sh runs it).

    grained_pictures.py FOLDER COUNT WIDTH HEIGHT

writes COUNT JPEGs (quality 90) of WIDTH x HEIGHT into FOLDER, picture00.jpg from seed 0 on.
Needs Debian's python3-pil.
"""

import os
import random
import sys

from PIL import Image


def picture(seed, width, height):
    """A smooth field of colour from a coarse random grid, with fine grain over it."""
    rng = random.Random(seed)
    field = Image.frombytes("RGB", (8, 6), rng.randbytes(8 * 6 * 3)).resize(
        (width, height), Image.BICUBIC)
    gw, gh = width // 4, height // 4
    grain = Image.frombytes("RGB", (gw, gh), rng.randbytes(gw * gh * 3)).resize(
        (width, height), Image.BILINEAR)
    return Image.blend(field, grain, 0.2)


def main():
    folder, count, width, height = sys.argv[1], *map(int, sys.argv[2:5])
    os.makedirs(folder, exist_ok=True)
    for index in range(count):
        picture(index, width, height).save(os.path.join(folder, f"picture{index:02}.jpg"),
                                           "JPEG", quality=90)


if __name__ == "__main__":
    main()
