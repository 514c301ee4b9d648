#!/usr/bin/python3
"""Plots RotateBmpParallel's and OpenCV's cost per pixel against the count of threads, one line
each per size, from the JSON that raster_bench writes (Google Benchmark's --benchmark_out).

    apt-get install -y python3-matplotlib
    build/bench/raster_bench --benchmark_filter=BM_ParallelVsOpenCv \\
        --benchmark_out=parallel.json --benchmark_out_format=json
    /usr/bin/python3 tools/plot-parallel-bench.py parallel.json docs/parallel-ns-per-pixel.png

Each point is the median over the repetitions of BM_ParallelVsOpenCv/<threads>/<side>, where
both sides ran back to back at that count of threads; threads 0 is each one's default (every
processor), drawn as a separate marker at the machine's count of processors. Also prints the
medians as a Markdown table, with the ratios to OpenCV, to RotateBmp on one thread and to a
parallel memcpy measured beside them.
"""
import json
import statistics
import sys
from collections import defaultdict

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
from bench_json import iteration_runs  # noqa: E402

COUNTERS = ("ns_per_pixel", "opencv_ns_per_pixel", "rotatebmp_ns_per_pixel",
            "memcpy_ns_per_pixel", "vs_opencv", "vs_rotatebmp", "vs_memcpy", "threads_used")


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    got = defaultdict(lambda: defaultdict(list))  # (threads, side) -> counter -> values
    for (threads, side), run in iteration_runs(argv[1], "BM_ParallelVsOpenCv"):
        for c in COUNTERS:
            got[(threads, side)][c].append(run[c])
    if not got:
        print("no BM_ParallelVsOpenCv runs in " + argv[1], file=sys.stderr)
        return 1

    def med(key, counter):
        return statistics.median(got[key][counter])

    with open(argv[1]) as f:
        processors = json.load(f)["context"]["num_cpus"]
    sides = sorted({s for _, s in got})
    counts = sorted({t for t, _ in got if t > 0})
    fig, ax = plt.subplots(figsize=(7, 5), dpi=100)
    colours = plt.rcParams["axes.prop_cycle"].by_key()["color"]
    for i, s in enumerate(sides):
        colour = colours[i % len(colours)]
        xs = [t for t in counts if (t, s) in got]
        ax.plot(xs, [med((t, s), "ns_per_pixel") for t in xs], marker="o", color=colour,
                label=f"RotateBmpParallel, {s}²")
        ax.plot(xs, [med((t, s), "opencv_ns_per_pixel") for t in xs], marker="s",
                linestyle="--", color=colour, label=f"OpenCV warpAffine, {s}²")
        if (0, s) in got:
            at = processors * 1.06  # beside the points at that count
            ax.plot([at], [med((0, s), "ns_per_pixel")], marker="*", markersize=12,
                    color=colour, linestyle="none")
            ax.plot([at], [med((0, s), "opencv_ns_per_pixel")], marker="X", markersize=10,
                    color=colour, linestyle="none")
    ax.plot([], [], marker="*", color="grey", linestyle="none", label="ours, default threads")
    ax.plot([], [], marker="X", color="grey", linestyle="none", label="OpenCV, its default")
    ax.set_xscale("log", base=2)
    ax.set_xticks(counts)
    ax.set_xticklabels([str(t) for t in counts])
    ax.minorticks_off()
    ax.set_ylim(bottom=0)
    ax.set_xlabel("threads")
    ax.set_ylabel("ns per pixel (median)")
    ax.set_title("RotateBmpParallel against OpenCV by threads, the demo's 25 angles")
    ax.grid(True, alpha=0.3)
    ax.legend(fontsize="small", ncol=2, loc="upper right")
    fig.tight_layout()
    fig.savefig(argv[2])

    print("| size | threads | ours ns/pixel | OpenCV ns/pixel | × OpenCV | × RotateBmp (1 thread) "
          "| × memcpy | threads used |")
    print("|---" * 8 + "|")
    for s in sides:
        for t in [0] + counts:
            if (t, s) not in got:
                continue
            k = (t, s)
            print(f"| {s}² | {'default' if t == 0 else t} | {med(k, 'ns_per_pixel'):.3f} | "
                  f"{med(k, 'opencv_ns_per_pixel'):.3f} | {med(k, 'vs_opencv'):.2f} | "
                  f"{med(k, 'vs_rotatebmp'):.2f} | {med(k, 'vs_memcpy'):.1f} | "
                  f"{med(k, 'threads_used'):.0f} |")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
