#!/usr/bin/env python3
"""Runs one command and prints what it cost, as the kernel counted it.

    measure.py OUT_FILE COMMAND [ARG...]

The command's standard output goes to OUT_FILE (standard error passes through).
Prints one line: "wall_s cpu_s max_rss_kb exit_status first_frame_s", where
cpu_s is user plus system time, max_rss_kb the peak resident memory of the
command, and first_frame_s the time from launch to the first frame shown (the
command writes that moment into the file PARVELO_FIRST_FRAME_MARK names; -1
when it did not).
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
    first = -1.0
    try:
        with open(mark.name) as f:
            first = float(f.read().strip()) - start
        os.unlink(mark.name)
    except (OSError, ValueError):
        pass
    print(f"{wall:.6f} {cpu:.6f} {usage.ru_maxrss} {child.returncode} {first:.6f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
