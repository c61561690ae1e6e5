"""Runs one share of a GoogleTest program's tests in one process and records
which passed, so that ctest's test of each one answers from that record
instead of starting the program again (the test launcher reads it, see
cmake/KestromTesting.cmake):

  test_batch.py RESULTS SHARD SHARDS TIMEOUT EXCLUDED LAUNCHER... PROGRAM

RESULTS is the program's record folder, SHARD of SHARDS the share (GoogleTest's
own sharding), TIMEOUT the seconds the share may take, EXCLUDED a GoogleTest
filter of the tests that run in a process of their own ("" for none), and the
rest the command that runs the program.

The record is trusted only when the whole share ended cleanly: GoogleTest ran
to its end (it removes the file named in TEST_PREMATURE_EXIT_FILE then, so a
process that a test ended with exit(0) is not taken for a clean one), every
test passed and the process exited with status 0, leak detection and the
checks at exit included. Otherwise nothing is recorded for the share and each of
its tests runs alone, as it would without the batch, so a failure is still
reported under its test's name with its own output. This program itself
always succeeds once it could start, since ctest would otherwise not run the
tests that wait for it."""

import json
import os
import signal
import subprocess
import sys

# The run's output in full, for a reader who wants the batch's own view.
LOG = "share-{}.log"
# What GoogleTest writes at the end of the run.
REPORT = "share-{}.json"
# There while the program's tests run: GoogleTest makes it at the start and
# removes it at the end.
RUNNING = "running-{}"
# The names of the tests that passed, or were skipped, one a line: what the
# launcher reads.
PASSED = "passed-{}"
SKIPPED = "skipped-{}"


def main(argv):
    results, shard, shards, timeout, excluded = argv[1:6]
    command = argv[6:]
    os.makedirs(results, exist_ok=True)
    paths = {kind: os.path.join(results, name.format(shard))
             for kind, name in (("log", LOG), ("report", REPORT), ("running", RUNNING),
                                        ("passed", PASSED), ("skipped", SKIPPED))}
    for path in paths.values():
        if os.path.exists(path):
            os.remove(path)

    arguments = ["--gtest_output=json:" + paths["report"]]
    if excluded:
        arguments.append("--gtest_filter=-" + excluded)
    environment = dict(os.environ, GTEST_SHARD_INDEX=shard, GTEST_TOTAL_SHARDS=shards,
                       TEST_PREMATURE_EXIT_FILE=paths["running"])
    status = run(command + arguments, environment, paths["log"], float(timeout))
    program = os.path.basename(command[-1])
    ended_early = os.path.exists(paths["running"])
    if status != 0 or ended_early:
        print("{} share {}/{}: {}{}; its tests run one by one (output in {})".format(
            program, int(shard) + 1, shards, "ended before its tests finished, " if ended_early else "",
            describe(status), paths["log"]))
        return 0
    passed, skipped = read_report(paths["report"])
    if passed is None:
        print("{} share {}/{}: no readable report; its tests run one by one".format(program, int(shard) + 1, shards))
        return 0
    write_names(paths["skipped"], skipped)
    write_names(paths["passed"], passed)
    print("{} share {}/{}: {} passed, {} skipped in one process (output in {})".format(
        program, int(shard) + 1, shards, len(passed), len(skipped), paths["log"]))
    return 0


def run(command, environment, log_path, timeout):
    """The command's exit status, negative for a signal, None when it ran out of time."""
    with open(log_path, "wb") as log:
        process = subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT, env=environment,
                                   stdin=subprocess.DEVNULL, start_new_session=True)
        try:
            return process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            # The tests' own children (servers, players) go with it.
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
            return None


def describe(status):
    if status is None:
        return "out of time"
    if status < 0:
        return "killed by signal {}".format(-status)
    return "exit status {}".format(status)


def read_report(path):
    """The full names of the passed and the skipped tests, or (None, None)."""
    try:
        with open(path, encoding="utf-8") as report:
            suites = json.load(report)["testsuites"]
    except (OSError, ValueError, KeyError):
        return None, None
    passed, skipped = [], []
    for suite in suites:
        for test in suite.get("testsuite", []):
            if test.get("status") != "RUN" or test.get("failures"):
                continue
            name = suite["name"] + "." + test["name"]
            (skipped if test.get("result") == "SKIPPED" else passed).append(name)
    return passed, skipped


def write_names(path, names):
    # Written whole under another name first: a reader never sees half a list.
    with open(path + ".part", "w", encoding="utf-8") as out:
        out.writelines(name + "\n" for name in names)
    os.replace(path + ".part", path)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
