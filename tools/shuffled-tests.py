#!/usr/bin/env python3
"""Runs each Google Test program of a build once whole, in one process, its tests shuffled.

ctest runs every test in a process of its own, which hides a test that passes only after another
has set something up, or fails after another has left something behind (a registry, an installed
widget set). Run whole and shuffled, such a test fails. The programs, their folders and their
environments are read from ctest, as ctest would run them; a failing run prints its seed, and
`--seed N` runs that order again.

    python3 tools/shuffled-tests.py build [--seed N] [--repeat N] [--timeout S] [-R REGEX]
"""

import argparse
import json
import os
import random
import re
import subprocess
import sys


def gtest_programs(build, exclude_labels):
    """(program, folder, environment) of each program that gtest_discover_tests listed."""
    listing = subprocess.run(
        ["ctest", "--test-dir", build, "--show-only=json-v1"],
        check=True, capture_output=True, text=True).stdout
    programs = {}
    for test in json.loads(listing)["tests"]:
        command = test.get("command") or []
        # Discovered tests name their program first and pick their test with a filter; a test
        # wrapped in another command (an X server's) is left to ctest.
        if len(command) < 2 or not command[1].startswith("--gtest_filter="):
            continue
        props = {p["name"]: p["value"] for p in test.get("properties", [])}
        if set(props.get("LABELS", [])) & exclude_labels:
            continue
        env = dict(v.split("=", 1) for v in props.get("ENVIRONMENT", []))
        programs.setdefault(command[0], (props.get("WORKING_DIRECTORY", build), env))
    return programs


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--seed", type=int, help="the shuffle's seed (default: a random one)")
    parser.add_argument("--repeat", type=int, default=1, help="runs of each program")
    parser.add_argument("--timeout", type=float, default=900, help="seconds for one program")
    parser.add_argument("-R", "--regex", default="", help="only programs whose path matches")
    parser.add_argument("--exclude-label", action="append", default=["package"])
    args = parser.parse_args()

    programs = gtest_programs(args.build, set(args.exclude_label))
    if not programs:
        sys.exit(f"no Google Test programs found in {args.build}")
    failed = []
    for program, (folder, env) in sorted(programs.items()):
        if not re.search(args.regex, program):
            continue
        for _ in range(args.repeat):
            # gtest takes seeds from 1 to 99999; 0 would mean "from the clock", and unprintable.
            seed = args.seed or random.randint(1, 99999)
            command = [program, "--gtest_shuffle", f"--gtest_random_seed={seed}",
                       "--gtest_brief=1"]
            name = os.path.relpath(program, args.build)
            print(f"== {name} --gtest_shuffle --gtest_random_seed={seed}", flush=True)
            try:
                result = subprocess.run(command, cwd=folder, env={**os.environ, **env},
                                        timeout=args.timeout)
                ok = result.returncode == 0
            except subprocess.TimeoutExpired:
                print(f"{name}: still running after {args.timeout:.0f} s", flush=True)
                ok = False
            if not ok:
                failed.append(f"{name} (seed {seed})")
    if failed:
        print("failed shuffled:\n  " + "\n  ".join(failed))
        sys.exit(1)
    print("every program passed shuffled")


if __name__ == "__main__":
    main()
