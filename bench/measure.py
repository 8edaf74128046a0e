#!/usr/bin/env python3
"""Runs one command and prints what it cost, as the kernel counted it.

    measure.py OUT_FILE COMMAND [ARG...]

The command's standard output goes to OUT_FILE (standard error passes through).
Prints one line: "wall_s cpu_s max_rss_kb exit_status", where cpu_s is user
plus system time and max_rss_kb the peak resident memory of the command.
"""
import os
import subprocess
import sys
import time


def main():
    if len(sys.argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    out_file, command = sys.argv[1], sys.argv[2:]
    with open(out_file, "wb") as out:
        start = time.monotonic()
        child = subprocess.Popen(command, stdout=out)
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.monotonic() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    cpu = usage.ru_utime + usage.ru_stime
    print(f"{wall:.6f} {cpu:.6f} {usage.ru_maxrss} {child.returncode}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
