"""Processes the end-to-end suites start: this process is their child subreaper, so anything an
application leaves behind is reparented here, found and ended."""
import os
import signal
import time


def children():
    """Pids whose parent is this process."""
    mine = os.getpid()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as handle:
                fields = handle.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == mine:
            found.append(int(entry))
    return found


def reap_leftovers(seconds=5.0, keep=()):
    """Waits for orphans reparented here to end; answers the ones still running then. The
    children in keep are the caller's own and are left alone."""
    deadline = time.monotonic() + seconds
    while True:
        while True:
            try:
                pid, _ = os.waitpid(-1, os.WNOHANG)
            except ChildProcessError:
                pid = 0
            if pid == 0:
                break
        left = [pid for pid in children() if pid not in keep]
        if not left or time.monotonic() > deadline:
            break
        time.sleep(0.05)
    for pid in left:
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
    return left
