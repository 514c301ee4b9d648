#!/usr/bin/python3
"""compare-with-pillow.py [--build DIR] [--bench-json FILE] [--repeats N]

Puts our pictures beside Pillow's (9.4, Debian's python3-pil) and prints markdown tables for
bench/README.md:
  - times: reading the 4000 x 3000 photo of tools/make-bench-pictures.py from each format, and
    reducing it to 256 colours (Pillow: quantize with FASTOCTREE and MEDIANCUT; we: the
    BM_ReducePhoto runs of picture_bench, dither on and off), all in this one run;
  - quality: on scikit-image's colour photos, the PSNR of the reduced picture against the
    original after a 3 x 3 box blur of both (what the eye sees of dithering), for Pillow's median
    cut with and without Floyd-Steinberg and for build/tools/reduce-picture with and without.
Our times come from picture_bench (run here, or its JSON output given with --bench-json)."""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import time

import numpy
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = "/usr/lib/python3/dist-packages/skimage/data"
PHOTOS = ["astronaut", "coffee", "chelsea", "motorcycle_left"]
FORMATS = ["bmp", "png", "gif", "jpg", "webp"]


def best_of(repeats, work):
    """The least wall time of `repeats` calls of work(), in milliseconds."""
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        work()
        times.append(time.perf_counter() - start)
    return 1000 * min(times)


def blurred_psnr(reduced, original):
    """PSNR in dB of reduced against original (RGB arrays) after a 3 x 3 box blur of both, over
    the pixels whose whole window lies inside the picture."""

    def blur(a):
        a = a.astype(numpy.float64)
        h, w = a.shape[:2]
        return sum(a[dy:h - 2 + dy, dx:w - 2 + dx] for dy in range(3) for dx in range(3)) / 9

    mse = numpy.mean((blur(reduced) - blur(original)) ** 2)
    return float("inf") if mse == 0 else 10 * numpy.log10(255 ** 2 / mse)


def pillow_times(folder, repeats):
    rows = []
    for ext in FORMATS:
        path = os.path.join(folder, "photo." + ext)
        rows.append(("read " + ext, best_of(repeats, lambda: Image.open(path).convert("RGB"))))
    photo = Image.open(os.path.join(folder, "photo.bmp")).convert("RGB")
    for name, method in [("FASTOCTREE", Image.Quantize.FASTOCTREE),
                         ("MEDIANCUT", Image.Quantize.MEDIANCUT)]:
        rows.append(("quantize " + name,
                     best_of(repeats, lambda: photo.quantize(256, method=method))))
    return dict(rows)


def our_times(bench_json):
    with open(bench_json) as f:
        runs = json.load(f)["benchmarks"]
    times = {}
    for run in runs:
        if run.get("run_type") != "iteration":
            continue
        name = run.get("run_name", run["name"])
        scale = {"ms": 1, "us": 1e-3, "ns": 1e-6, "s": 1e3}[run.get("time_unit", "ns")]
        value = None if run.get("error_occurred") else run["real_time"] * scale
        key = name.split("/real_time")[0]
        if value is not None and key in times and times[key] is not None:
            value = min(value, times[key])
        times[key] = value
    return times


def quality(build, folder):
    reduce_tool = os.path.join(build, "tools", "reduce-picture")
    rows = []
    for photo in PHOTOS:
        source = Image.open(os.path.join(DATA, photo + ".png")).convert("RGB")
        original = numpy.asarray(source)
        bmp = os.path.join(folder, photo + ".bmp")
        source.save(bmp)
        scores = {}
        for label, dither in [("Pillow median cut, FS", Image.Dither.FLOYDSTEINBERG),
                              ("Pillow median cut, none", Image.Dither.NONE)]:
            out = source.quantize(256, method=Image.Quantize.MEDIANCUT, dither=dither)
            scores[label] = blurred_psnr(numpy.asarray(out.convert("RGB")), original)
        for label, dither in [("ours, dither on", "on"), ("ours, dither off", "off")]:
            out = os.path.join(folder, photo + "-" + dither + ".bmp")
            subprocess.run([reduce_tool, bmp, out, "--dither", dither], check=True)
            reduced = Image.open(out)
            assert reduced.mode == "P", "reduce-picture wrote " + reduced.mode
            scores[label] = blurred_psnr(numpy.asarray(reduced.convert("RGB")), original)
        rows.append((photo, "%d x %d" % source.size, scores))
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build"))
    parser.add_argument("--bench-json", help="picture_bench's JSON output; else it is run here")
    parser.add_argument("--repeats", type=int, default=3)
    args = parser.parse_args()
    folder = os.path.join(args.build, "bench-pictures")
    subprocess.run([sys.executable, os.path.join(HERE, "make-bench-pictures.py"), folder],
                   check=True)

    bench_json = args.bench_json
    if not bench_json:
        bench_json = os.path.join(folder, "picture_bench.json")
        subprocess.run([os.path.join(args.build, "bench", "picture_bench"),
                        "--benchmark_repetitions=%d" % args.repeats,
                        "--benchmark_out=" + bench_json, "--benchmark_out_format=json"],
                       check=True, env=dict(os.environ, PICTURE_BENCH_DIR=folder),
                       stdout=subprocess.DEVNULL)
    ours = our_times(bench_json)
    pillow = pillow_times(folder, args.repeats)

    print("Times on the 4000 x 3000 photo, least of %d, in ms (%d processors):\n"
          % (args.repeats, os.cpu_count()))
    print("| work | ours | Pillow %s |" % Image.__version__)
    print("|---|---:|---:|")

    def cell(value):
        return "%.0f" % value if value is not None else "not read yet"

    for ext in FORMATS:
        print("| read %s | %s | %.0f |" % (ext, cell(ours.get("BM_ReadPhoto/" + ext)),
                                          pillow["read " + ext]))
    octree = pillow["quantize FASTOCTREE"]
    for dither in (1, 0):
        mine = ours.get("BM_ReducePhoto/dither:%d" % dither)
        print("| reduce to 256 colours, ours dither %s | %s | |"
              % ("on" if dither else "off", cell(mine)))
    print("| quantize(256, FASTOCTREE) | | %.0f |" % octree)
    print("| quantize(256, MEDIANCUT) | | %.0f |" % pillow["quantize MEDIANCUT"])
    mine = ours.get("BM_ReducePhoto/dither:1")
    if mine:
        print("\nOurs with dithering: %.2f of Pillow's fast octree time (goal: at most 0.25)."
              % (mine / octree))

    with tempfile.TemporaryDirectory() as scratch:
        rows = quality(args.build, scratch)
    labels = list(rows[0][2])
    print("\nPSNR after a 3 x 3 box blur, dB (higher is closer):\n")
    print("| photo | size | " + " | ".join(labels) + " |")
    print("|---|---|" + "---:|" * len(labels))
    for photo, size, scores in rows:
        print("| %s | %s | " % (photo, size) + " | ".join("%.2f" % scores[l] for l in labels)
              + " |")
    worse = [photo for photo, _, s in rows
             if s["ours, dither on"] < max(s["Pillow median cut, FS"],
                                           s["Pillow median cut, none"])]
    print("\nOurs dithered at least Pillow's better median cut on every photo: %s"
          % ("yes" if not worse else "no (" + ", ".join(worse) + ")"))


if __name__ == "__main__":
    main()
