#!/usr/bin/env python3
"""Runs one command and prints what it cost, as the kernel counted it.

    measure.py OUT_FILE COMMAND [ARG...]

The command's standard output goes to OUT_FILE (standard error passes through).
Prints one line: "wall_s cpu_s max_rss_kb exit_status first_frame_s
first_frame_cpu_s", where cpu_s is user plus system time, max_rss_kb the peak
resident memory of the command, first_frame_s the time from launch to the first
frame shown and first_frame_cpu_s the CPU time the command had used by then
(the command writes that moment and that time into the file
PARVELO_FIRST_FRAME_MARK names; -1 when it did not).
"""
import os
import subprocess
import sys
import tempfile
import time


def main():
    if len(sys.argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    out_file, command = sys.argv[1], sys.argv[2:]
    mark = tempfile.NamedTemporaryFile(prefix="first-frame-", delete=False)
    mark.close()
    os.unlink(mark.name)
    env = dict(os.environ, PARVELO_FIRST_FRAME_MARK=mark.name)
    with open(out_file, "wb") as out:
        start = time.monotonic()
        child = subprocess.Popen(command, stdout=out, env=env)
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.monotonic() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    cpu = usage.ru_utime + usage.ru_stime
    first, first_cpu = -1.0, -1.0
    try:
        with open(mark.name) as f:
            fields = f.read().split()
        os.unlink(mark.name)
        first = float(fields[0]) - start
        if len(fields) > 1:
            first_cpu = float(fields[1])
    except (OSError, ValueError, IndexError):
        pass
    print(f"{wall:.6f} {cpu:.6f} {usage.ru_maxrss} {child.returncode} {first:.6f} {first_cpu:.6f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
