#!/usr/bin/python3
"""differential-pillow.py [--build DIR] [--count N] [--seed S] [--formats png,gif,webp,jpeg]
                          [--keep DIR]

Reads mutated picture files with both our readers (build/tools/read-pictures) and Pillow, and
prints how they disagree, by format, by class and by kind of mutation:
  - only we read: we give a picture where Pillow refuses the file (corrupt data taken for a
    picture, unless Pillow is the one at fault);
  - only Pillow reads: we refuse a file Pillow reads;
  - both read, pixels differ / sizes differ: both give a picture, not the same one (lossy
    formats may differ by a step or two of rounding: "close");
  - both refuse, both read the same: agreement.
The unmutated seeds are read first: a seed both read differently (16-bit samples, which Pillow
clips) puts its mutants' differences in a class of their own.

Seeds: tests/fuzz/corpus/<format>/ and small pictures of scikit-image's photos written by
Pillow. Mutations: bits flipped, a byte set, bytes inserted, bytes deleted, the file cut short;
for PNG also each of these with every chunk's CRC made right again (so that only zlib's own
check can find them); for WebP bytes inserted inside the picture's chunk, its size unchanged and the RIFF's grown
(its tail left as a junk chunk).
With --keep, every file of a disagreement is kept there, named after its class."""
import argparse
import collections
import io
import os
import random
import struct
import subprocess
import sys
import warnings
import zlib

import numpy
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
DATA = "/usr/lib/python3/dist-packages/skimage/data"
FORMATS = ["png", "gif", "webp", "jpeg"]
AGREE = ("both refuse", "both read, same pixels", "both read, close")


def photo_seeds(fmt):
    """A few small pictures of the photos, written by Pillow in `fmt`."""
    seeds = {}
    for name in ["chelsea.png", "coffee.png", "camera.png"]:
        path = os.path.join(DATA, name)
        if not os.path.exists(path):
            continue
        picture = Image.open(path).convert("RGB").resize((40, 28))
        variants = {
            "png": [("rgb", picture, {}), ("palette_adam7", picture.quantize(64),
                                           {"interlace": 1}), ("grey", picture.convert("L"), {})],
            "gif": [("palette", picture.quantize(64), {}),
                    ("interlaced", picture.quantize(16), {"interlace": True})],
            "webp": [("lossy", picture, {"quality": 80}),
                     ("lossless", picture, {"lossless": True}),
                     ("alpha", picture.convert("RGBA"), {"quality": 70})],
            "jpeg": [("baseline", picture, {"quality": 85}),
                     ("progressive", picture, {"quality": 85, "progressive": True})],
        }[fmt]
        for label, image, options in variants:
            out = io.BytesIO()
            image.save(out, {"jpeg": "JPEG"}.get(fmt, fmt.upper()), **options)
            seeds["%s_%s" % (name[:-4], label)] = out.getvalue()
    return seeds


def corpus_seeds(fmt):
    folder = os.path.join(ROOT, "tests", "fuzz", "corpus", fmt)
    seeds = {}
    for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
        with open(os.path.join(folder, name), "rb") as f:
            seeds[name] = f.read()
    return seeds


def png_fix_crcs(data):
    """The file with every whole chunk's CRC made right for its (mutated) type and data."""
    out, at = bytearray(data[:8]), 8
    while at + 12 <= len(data):
        length = struct.unpack(">I", data[at:at + 4])[0]
        if at + 12 + length > len(data):
            break
        body = data[at + 4:at + 8 + length]
        out += data[at:at + 4] + body + struct.pack(">I", zlib.crc32(body))
        at += 12 + length
    return bytes(out + data[at:])


def webp_picture_chunk(data):
    """(start, length) of the payload of the first VP8, VP8L or ALPH chunk, or None."""
    at = 12
    while at + 8 <= len(data):
        tag, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        if tag in (b"VP8 ", b"VP8L", b"ALPH"):
            return at + 8, min(size, len(data) - at - 8)
        at += 8 + size + (size & 1)
    return None


def mutate(fmt, data, rng):
    """(kind, mutated bytes): one mutation of data, the first 12 bytes (signatures) kept."""
    data = bytearray(data)
    head = min(12, len(data) - 1)
    kind = rng.choice(["flip", "byte", "insert", "delete", "truncate"] +
                      (["insert in picture chunk"] * 2 if fmt == "webp" else []))
    pos = rng.randrange(head, len(data))
    if kind == "flip":
        for _ in range(rng.randint(1, 3)):
            p = rng.randrange(head, len(data))
            data[p] ^= 1 << rng.randrange(8)
    elif kind == "byte":
        data[pos] = rng.randrange(256)
    elif kind == "insert":
        data[pos:pos] = bytes(rng.randrange(256) for _ in range(rng.randint(1, 16)))
    elif kind == "delete":
        del data[pos:pos + rng.randint(1, 16)]
    elif kind == "truncate":
        del data[pos:]
    else:
        chunk = webp_picture_chunk(bytes(data))
        if not chunk or chunk[1] < 2:
            return mutate(fmt, bytes(data), rng)
        p = chunk[0] + rng.randrange(1, chunk[1])
        data[p:p] = bytes(rng.randrange(256) for _ in range(rng.randint(1, 16)))
        data[4:8] = struct.pack("<I", len(data) - 8)  # the RIFF grown to hold the tail
    if fmt == "png" and rng.random() < 0.5:
        return kind + ", CRCs fixed", png_fix_crcs(bytes(data))
    return kind, bytes(data)


class Ours:
    """One read-pictures process, reading file after file."""

    def __init__(self, program):
        self.process = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE)

    def read(self, fmt, path):
        self.process.stdin.write(("%s %s\n" % (fmt, path)).encode())
        self.process.stdin.flush()
        line = self.process.stdout.readline().decode(errors="replace").rstrip("\n")
        if not line:
            raise RuntimeError("read-pictures stopped (a crash?) on " + path)
        if line.startswith("refused"):
            return None, line[8:]
        _, width, height = line.split()
        width, height = int(width), int(height)
        pixels = self.process.stdout.read(width * height * 4)
        return numpy.frombuffer(pixels, numpy.uint8).reshape(height, width, 4), None


def pillow_read(path):
    try:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            with Image.open(path) as image:
                image.load()
                return numpy.asarray(image.convert("RGBA")), None
    except Exception as e:  # Pillow raises many kinds for a corrupt file
        return None, "%s: %s" % (type(e).__name__, e)


def classify(ours, theirs, lossy, seed_differs):
    if ours is None and theirs is None:
        return "both refuse"
    if theirs is None:
        return "only we read"
    if ours is None:
        return "only Pillow reads"
    if ours.shape != theirs.shape:
        return "both read, sizes differ"
    difference = int(numpy.abs(ours.astype(int) - theirs.astype(int)).max()) if ours.size else 0
    if difference == 0:
        return "both read, same pixels"
    if lossy and difference <= 3:
        return "both read, close"
    return "both read, pixels differ" + (" (as for the seed)" if seed_differs else "")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--count", type=int, default=2000, help="mutated files per format")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--formats", default="png,gif,webp,jpeg")
    parser.add_argument("--keep", help="folder to keep the files of each disagreement in")
    parser.add_argument("--work", default="/tmp/differential-pillow")
    args = parser.parse_args()
    program = os.path.join(args.build, "tools", "read-pictures")
    if not os.path.exists(program):
        sys.exit("%s is missing: cmake --build %s --target read-pictures" % (program, args.build))
    os.makedirs(args.work, exist_ok=True)
    ours = Ours(program)
    rng = random.Random(args.seed)
    disagreements = 0
    for fmt in args.formats.split(","):
        seeds = dict(corpus_seeds(fmt), **photo_seeds(fmt))
        lossy = fmt in ("jpeg", "webp")
        seed_differs, seed_classes = {}, collections.Counter()
        for name, data in seeds.items():
            path = os.path.join(args.work, "seed." + fmt)
            with open(path, "wb") as f:
                f.write(data)
            ca = classify(ours.read(fmt, path)[0], pillow_read(path)[0], lossy, False)
            seed_classes[ca] += 1
            seed_differs[name] = ca not in AGREE
        classes = collections.Counter()
        kinds = collections.defaultdict(collections.Counter)
        reasons = collections.defaultdict(collections.Counter)
        names = sorted(seeds)
        for i in range(args.count):
            name = rng.choice(names)
            kind, data = mutate(fmt, seeds[name], rng)
            path = os.path.join(args.work, "mutant." + fmt)
            with open(path, "wb") as f:
                f.write(data)
            (mine, our_reason), (theirs, their_reason) = ours.read(fmt, path), pillow_read(path)
            c = classify(mine, theirs, lossy, seed_differs[name])
            classes[c] += 1
            kinds[c][kind] += 1
            if c == "only Pillow reads":
                reasons[c][our_reason] += 1
            elif c == "only we read":
                reasons[c][their_reason.split(":")[0]] += 1
            if c not in AGREE:
                disagreements += 1
                if args.keep:
                    folder = os.path.join(args.keep, fmt, c.replace(" ", "_").replace(",", ""))
                    os.makedirs(folder, exist_ok=True)
                    with open(os.path.join(folder, "%05d_%s.%s" % (i, name.rsplit(".", 1)[0], fmt)), "wb") as f:
                        f.write(data)
        print("## %s: %d seeds (%s), %d mutated files" % (
            fmt, len(seeds), ", ".join("%s %d" % kv for kv in sorted(seed_classes.items())),
            args.count))
        for c, n in sorted(classes.items(), key=lambda kv: -kv[1]):
            detail = ", ".join("%s %d" % kv for kv in kinds[c].most_common())
            print("  %-40s %5d   (%s)" % (c, n, detail))
            for reason, m in reasons[c].most_common(3):
                print("      %s%s: %d" % ("ours: " if c == "only Pillow reads" else "Pillow: ",
                                         reason[:90], m))
    return 0


if __name__ == "__main__":
    sys.exit(main())
