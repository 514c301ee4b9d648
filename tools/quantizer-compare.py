#!/usr/bin/python3
"""quantizer-compare.py [--build DIR] [--repeats N] [--cpus LIST] [--per-photo] [PHOTO|FOLDER ...]

Reduces each photo to 256 colours with ours (build/tools/reduce-picture, dithered and nearest),
pngquant (with and without its dithering), ImageMagick (Floyd-Steinberg) and Pillow (median
cut), and prints a markdown table of the means over the photos of:
  - PSNR, dB, of the reduced picture against the original;
  - PSNR after a 3 x 3 box blur of both (what the eye sees of dithering at a distance);
  - SSIM of luma (BT.601), scikit-image's, 7 x 7 windows (specks and grain count here);
  - SSIM of luma after the same blur;
  - butteraugli's distance, when butteraugli_main or butteraugli is on the PATH;
  - the least wall time of N runs of read + reduce + write PNG: a process for ours, pngquant and
    ImageMagick; Pillow's in this process (its interpreter's start not counted).
With --cpus (a taskset list such as 0 or 0-7) every run is bound to those processors.
Without photos: scikit-image's astronaut, coffee, chelsea and motorcycle_left."""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy
from PIL import Image
from skimage.metrics import structural_similarity

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = "/usr/lib/python3/dist-packages/skimage/data"
PROJECT_PHOTOS = [os.path.join(DATA, p + ".png")
                  for p in ["astronaut", "coffee", "chelsea", "motorcycle_left"]]
PHOTO_EXTENSIONS = (".png", ".jpg", ".jpeg")


def photos_of(paths):
    found = []
    for path in paths or PROJECT_PHOTOS:
        if os.path.isdir(path):
            found += sorted(os.path.join(path, f) for f in os.listdir(path)
                            if f.lower().endswith(PHOTO_EXTENSIONS))
        else:
            found.append(path)
    return found


def blur(a):
    """3 x 3 box blur over the pixels whose whole window lies inside the picture."""
    a = a.astype(numpy.float64)
    h, w = a.shape[:2]
    return sum(a[dy:h - 2 + dy, dx:w - 2 + dx] for dy in range(3) for dx in range(3)) / 9


def psnr(a, b):
    mse = numpy.mean((a.astype(numpy.float64) - b.astype(numpy.float64)) ** 2)
    return float("inf") if mse == 0 else 10 * numpy.log10(255 ** 2 / mse)


def luma(a):
    a = a.astype(numpy.float64)
    return 0.299 * a[..., 0] + 0.587 * a[..., 1] + 0.114 * a[..., 2]


def ssim(a, b):
    return structural_similarity(luma(a), luma(b), data_range=255)


def butteraugli(tool, reduced_png, original_png):
    if not tool:
        return None
    out = subprocess.run([tool, original_png, reduced_png], capture_output=True, text=True)
    try:
        return float(out.stdout.split()[0])
    except (IndexError, ValueError):
        return None


def least_time(repeats, work):
    best = None
    for _ in range(repeats):
        start = time.perf_counter()
        work()
        spent = time.perf_counter() - start
        best = spent if best is None else min(best, spent)
    return best


def reducers(build, cpus):
    """(label, run(source_png, out_png)) for each quantiser."""
    bind = ["taskset", "-c", cpus] if cpus else []
    ours = os.path.join(build, "tools", "reduce-picture")

    def command(*args):
        return lambda src, out: subprocess.run(bind + [a.format(src=src, out=out) for a in args],
                                               check=True, stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL)

    def pillow(src, out):
        Image.open(src).convert("RGB").quantize(256, method=Image.Quantize.MEDIANCUT).save(out)

    return [
        ("ours, dithered", command(ours, "{src}", "{out}", "--dither", "on")),
        ("ours, nearest", command(ours, "{src}", "{out}", "--dither", "off")),
        ("pngquant", command("pngquant", "--force", "--output", "{out}", "256", "{src}")),
        ("pngquant --nofs",
         command("pngquant", "--nofs", "--force", "--output", "{out}", "256", "{src}")),
        ("ImageMagick FS", command("convert", "{src}", "-dither", "FloydSteinberg", "-colors",
                                   "256", "PNG8:{out}")),
        ("Pillow median cut", pillow),
    ]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("photos", nargs="*", help="photos, or folders of them")
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build"))
    parser.add_argument("--repeats", type=int, default=3)
    parser.add_argument("--cpus", help="taskset processor list for every run, e.g. 0 or 0-7")
    parser.add_argument("--per-photo", action="store_true", help="also a line per photo")
    parser.add_argument("--only", help="labels to run, separated by semicolons (default: all)")
    args = parser.parse_args()
    tool = shutil.which("butteraugli_main") or shutil.which("butteraugli")
    runs = reducers(args.build, args.cpus)
    if args.only:
        wanted = args.only.split(";")
        runs = [r for r in runs if r[0] in wanted]
    measures = ["PSNR, dB", "PSNR after a 3 x 3 box blur", "SSIM of luma", "SSIM of luma, blurred"]
    if tool:
        measures.append("butteraugli")
    measures.append("time, read + reduce + write PNG, s")
    scores = {label: {m: [] for m in measures} for label, _ in runs}
    photos = photos_of(args.photos)
    with tempfile.TemporaryDirectory() as scratch:
        for n, photo in enumerate(photos):
            source = os.path.join(scratch, "source%d.png" % n)
            Image.open(photo).convert("RGB").save(source, compress_level=1)
            original = numpy.asarray(Image.open(source).convert("RGB"))
            blurred = blur(original)
            line = []
            for label, run in runs:
                out = os.path.join(scratch, "out.png")
                spent = least_time(args.repeats, lambda: run(source, out))
                reduced = numpy.asarray(Image.open(out).convert("RGB"))
                reduced_blurred = blur(reduced)
                values = [psnr(reduced, original), psnr(reduced_blurred, blurred),
                          ssim(reduced, original), ssim(reduced_blurred, blurred)]
                if tool:
                    values.append(butteraugli(tool, out, source))
                values.append(spent)
                for m, v in zip(measures, values):
                    scores[label][m].append(v)
                line.append("%s %.2f/%.2f/%.4f %.3fs" % (label, values[0], values[1], values[2],
                                                          spent))
            if args.per_photo:
                print("%s: %s" % (os.path.basename(photo), "; ".join(line)), file=sys.stderr)

    print("Means over %d photos%s:\n" % (len(photos),
                                          ", on processors " + args.cpus if args.cpus else ""))
    print("| mean | " + " | ".join(label for label, _ in runs) + " |")
    print("|---|" + "---:|" * len(runs))
    for m in measures:
        cells = []
        for label, _ in runs:
            values = [v for v in scores[label][m] if v is not None]
            if not values:
                cells.append("")
            elif m.startswith("time"):
                cells.append("%.2f-%.2f" % (min(values), max(values)))
            else:
                cells.append(("%.4f" if m.startswith("SSIM") else "%.2f") % numpy.mean(values))
        print("| %s | %s |" % (m, " | ".join(cells)))


if __name__ == "__main__":
    main()
