"""What the plotting scripts share: the runs of one benchmark from raster_bench's JSON."""
import json


def iteration_runs(path, prefix):
    """Yields (arguments, run) for every iteration of the benchmarks whose name starts with
    prefix + "/", the arguments as integers (without the "repeats:N" that Google Benchmark adds);
    runs that failed or were skipped are left out."""
    with open(path) as f:
        runs = json.load(f)["benchmarks"]
    for run in runs:
        name = run.get("run_name", run["name"])
        if run.get("run_type") != "iteration" or not name.startswith(prefix + "/"):
            continue
        if run.get("error_occurred"):
            continue
        yield [int(a) for a in name.split("/")[1:] if a.isdigit()], run
