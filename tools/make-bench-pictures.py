#!/usr/bin/python3
"""make-bench-pictures.py DIR: the pictures of bench/PictureBench.cpp and
tools/compare-with-pillow.py, made with Pillow: a 4000 x 3000 photo (scikit-image's
motorcycle_left.png enlarged, with a little fixed noise as a camera has it) as photo.bmp (24 bits),
photo.png, photo.gif (256 colours), photo.jpg and photo.webp. Files already there are kept."""
import os
import sys

import numpy
from PIL import Image

SIZE = (4000, 3000)
SOURCE = "/usr/lib/python3/dist-packages/skimage/data/motorcycle_left.png"
FORMATS = {"bmp": {}, "png": {"compress_level": 6}, "gif": {}, "jpg": {"quality": 90},
           "webp": {"quality": 90}}


def photo():
    im = Image.open(SOURCE).convert("RGB").resize(SIZE, Image.LANCZOS)
    # Noise of a few levels from a seeded generator: the same picture on every run.
    pixels = numpy.asarray(im).astype(numpy.int16)
    noise = numpy.random.default_rng(1).normal(0, 3, pixels.shape)
    return Image.fromarray(numpy.clip(pixels + noise, 0, 255).astype(numpy.uint8))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    im = None
    for ext, options in FORMATS.items():
        path = os.path.join(folder, "photo." + ext)
        if os.path.exists(path):
            continue
        im = im or photo()
        out = im.quantize(256, method=Image.Quantize.MEDIANCUT) if ext == "gif" else im
        out.save(path + ".part", format={"jpg": "JPEG"}.get(ext, ext.upper()), **options)
        os.replace(path + ".part", path)


if __name__ == "__main__":
    main()
