#!/usr/bin/python3
"""Plots RotateBmp's cost per pixel against the size of the picture, per path, beside OpenCV's,
from the JSON that raster_bench writes (Google Benchmark's --benchmark_out).

    apt-get install -y python3-matplotlib
    build/bench/raster_bench --benchmark_filter=BM_RotateVsOpenCv \\
        --benchmark_out=rotate.json --benchmark_out_format=json
    /usr/bin/python3 tools/plot-rotate-bench.py rotate.json docs/rotate-ns-per-pixel.png

Each point is the median over the repetitions of BM_RotateVsOpenCv/<path>/<side>; OpenCV's line
is the median of its times measured back to back with the AVX-512 path (or the widest one run).
Also prints the medians as a Markdown table.
"""
import statistics
import sys
from collections import defaultdict

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
from bench_json import iteration_runs  # noqa: E402

PATHS = {1: "portable", 2: "AVX2", 3: "AVX-512"}


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    ours = defaultdict(list)    # (path, side) -> ns/pixel
    theirs = defaultdict(list)  # (path, side) -> OpenCV's ns/pixel beside it
    for (path, side), run in iteration_runs(argv[1], "BM_RotateVsOpenCv"):
        ours[(path, side)].append(run["ns_per_pixel"])
        theirs[(path, side)].append(run["opencv_ns_per_pixel"])
    if not ours:
        print("no BM_RotateVsOpenCv runs in " + argv[1], file=sys.stderr)
        return 1

    paths = sorted({p for p, _ in ours})
    sides = sorted({s for _, s in ours})
    reference = max(paths)
    fig, ax = plt.subplots(figsize=(7, 4.5), dpi=100)
    for p in paths:
        xs = [s for s in sides if (p, s) in ours]
        ax.plot([s * s for s in xs], [statistics.median(ours[(p, s)]) for s in xs], marker="o",
                label="RotateBmp, " + PATHS.get(p, str(p)))
    xs = [s for s in sides if (reference, s) in theirs]
    ax.plot([s * s for s in xs], [statistics.median(theirs[(reference, s)]) for s in xs],
            marker="s", linestyle="--", color="black", label="OpenCV warpAffine, nearest")
    ax.set_xscale("log")
    ax.set_xticks([s * s for s in sides])
    ax.set_xticklabels([f"{s}²" for s in sides])
    ax.minorticks_off()
    ax.set_xlabel("picture (square)")
    ax.set_ylabel("ns per pixel (median)")
    ax.set_ylim(bottom=0)
    ax.set_title("RotateBmp against OpenCV, one thread, the demo's 25 angles")
    ax.grid(True, alpha=0.3)
    ax.legend()
    fig.tight_layout()
    fig.savefig(argv[2])

    print("| size | " + " | ".join(PATHS.get(p, str(p)) + " ns/pixel (× OpenCV)" for p in paths) +
          " | OpenCV ns/pixel |")
    print("|---" * (len(paths) + 2) + "|")
    for s in sides:
        cells = []
        for p in paths:
            if (p, s) not in ours:
                cells.append("")
                continue
            ratios = [a / b for a, b in zip(ours[(p, s)], theirs[(p, s)])]
            cells.append(f"{statistics.median(ours[(p, s)]):.3f} ({statistics.median(ratios):.2f})")
        cv = statistics.median(theirs[(reference, s)]) if (reference, s) in theirs else float("nan")
        print(f"| {s}² | " + " | ".join(cells) + f" | {cv:.3f} |")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
