#!/usr/bin/python3
"""Writes the atlas fuzzer's seed corpus (tests/fuzz/corpus/atlas) from the carried pictures:
small crops coded as the carried pair is (the mask with its restart markers and extra
segments), so that the fuzzer starts on inputs that decode. Each seed is the picture's length
as two little-endian bytes, the picture, then the mask. Deterministic.
"""

import io
import os
import struct

from PIL import Image

import make_pictures

HERE = os.path.dirname(os.path.abspath(__file__))
RESOURCES = os.path.join(HERE, "..", "resources")
CORPUS = os.path.join(HERE, "..", "tests", "fuzz", "corpus", "atlas")


def seed(picture, mask):
    return struct.pack("<H", len(picture)) + picture + mask


def main():
    picture = Image.open(os.path.join(RESOURCES, "cereal_rgb.jpg")).convert("RGB")
    mask = Image.open(os.path.join(RESOURCES, "cereal_mask.jpg")).convert("L")
    box = (128 + 8, 40, 128 + 8 + 32, 40 + 32)  # the edge of the second box, 32 x 32
    small_picture = make_pictures.encode_picture(picture.crop(box))
    small_mask = make_pictures.encode_mask(mask.crop(box))
    seeds = {
        "pair": seed(small_picture, small_mask),
        "mask_cut_short": seed(small_picture, small_mask[: len(small_mask) * 3 // 4]),
        "mask_of_picture": seed(small_picture, small_picture),
        "picture_of_mask": seed(small_mask, small_mask),
    }
    os.makedirs(CORPUS, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(CORPUS, name), "wb") as f:
            f.write(data)
        print(f"{name}: {len(data)} bytes")


if __name__ == "__main__":
    main()
