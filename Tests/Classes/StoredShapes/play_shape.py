#!/usr/bin/env python3
"""Plays a stored shape's bundle and its baseline's headless with the
player to the third frame and the quit, and holds the shape to the
baseline: the run ends with status 0, within a few seconds of processor and
64 MB of peak memory over the baseline's, with exactly one line matching
--refused when given (the load's one error for the data it refused).

  play_shape.py --player P --bundle B --baseline B0 --work DIR [--refused REGEX]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import threading

# Processor seconds a shape may take beyond the baseline's: the shapes this
# table holds took from 13 s to minutes before their costs followed their bytes.
PROCESSOR_BUDGET = 6.0
MEMORY_BUDGET_KB = 64 * 1024
# Wall seconds before a run counts as hung.
HANG_LIMIT = 300


def play(player, bundle, work):
    """Status, processor seconds, peak KB and output of one run."""
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(os.path.join(work, "defaults"))
    environment = dict(os.environ, ALSOFT_DRIVERS="null", XDG_DATA_HOME=os.path.join(work, "data"))
    log_path = os.path.join(work, "output.log")
    with open(log_path, "wb") as log:
        child = subprocess.Popen([player, "--headless", "--frames", "3", "--user-defaults",
                                  os.path.join(work, "defaults"), "--bundle", bundle],
                                 stdout=log, stderr=subprocess.STDOUT, env=environment)
        timer = threading.Timer(HANG_LIMIT, child.kill)
        timer.start()
        _, status, usage = os.wait4(child.pid, 0)
        timer.cancel()
        child.returncode = os.waitstatus_to_exitcode(status)
    with open(log_path, "rb") as log:
        output = log.read().decode("utf-8", "replace")
    return child.returncode, usage.ru_utime + usage.ru_stime, usage.ru_maxrss, output


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--player", required=True)
    parser.add_argument("--bundle", required=True)
    parser.add_argument("--baseline", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--refused", default="")
    arguments = parser.parse_args()

    base_status, base_seconds, base_kb, base_output = play(arguments.player, arguments.baseline,
                                                           os.path.join(arguments.work, "baseline"))
    status, seconds, kb, output = play(arguments.player, arguments.bundle, os.path.join(arguments.work, "shape"))
    print("baseline: status %d, %.2f s of processor, %d KB at peak" % (base_status, base_seconds, base_kb))
    print("shape:    status %d, %.2f s of processor, %d KB at peak" % (status, seconds, kb))
    faults = []
    if base_status != 0:
        faults.append("the baseline ended with status %d:\n%s" % (base_status, base_output))
    if status != 0:
        faults.append("the shape ended with status %d" % status)
    if seconds > base_seconds + PROCESSOR_BUDGET:
        faults.append("the shape took %.2f s of processor, the baseline %.2f s" % (seconds, base_seconds))
    if kb > base_kb + MEMORY_BUDGET_KB:
        faults.append("the shape peaked at %d KB, the baseline at %d KB" % (kb, base_kb))
    if arguments.refused:
        refusals = [line for line in output.splitlines() if re.search(arguments.refused, line)]
        if len(refusals) != 1:
            faults.append("%d lines say the data was refused, not one" % len(refusals))
    if faults:
        print("\n".join(faults))
        print("--- the shape's output (its last 200 lines) ---")
        print("\n".join(output.splitlines()[-200:]))
        return 1
    shutil.rmtree(arguments.work, ignore_errors=True)
    return 0


sys.exit(main())
