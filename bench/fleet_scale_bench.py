#!/usr/bin/python3
"""A fleet at scale: the git backup and the drift report over many simulated
controllers that answer as a real one does (--delay-ms before every reply).

For each forks setting: the first backup into a new repository (every
controller committed), a second one (nothing changed, no controller commit),
and the drift report against controller 1's snapshot. Each row gives the wall
time, the control node's CPU (user + system of ansible-playbook and every
process below it: workers, modules, corvane-cli; the simulators are not
counted), the peak memory of the whole tree at once and of its largest process.

usage: fleet_scale_bench.py [--hosts 50] [--forks 10,20] [--delay-ms 20]
       (corvane-cli and pellion-sim on PATH)
"""

import argparse
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "ansible", "ansible_collections", "corvane", "pellion", "tests",
                                "integration", "targets", "setup_fleet"))
from fleet import Fleet  # noqa: E402
from fleet_bench import tree_rss  # noqa: E402


def measure(command, env):
    """Wall seconds, CPU seconds of the tree (from wait4), peak MiB of the tree
    at once (proportional set size, sampled every 50 ms), peak resident MiB of
    its largest process, and the exit code."""
    start = time.monotonic()
    proc = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    peak = 0.0
    while True:
        pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
        if pid:
            break
        peak = max(peak, tree_rss(proc.pid)[0])
        time.sleep(0.05)
    return (time.monotonic() - start, usage.ru_utime + usage.ru_stime, peak, usage.ru_maxrss / 1024.0,
            os.waitstatus_to_exitcode(status))


def row(what, figures):
    wall, cpu, peak, largest, rc = figures
    print("| %-44s | %7.1f s | %6.1f s | %7.1f MiB | %6.1f MiB | %d |" % (what, wall, cpu, peak, largest, rc),
          flush=True)
    return wall, cpu


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--hosts", type=int, default=50)
    parser.add_argument("--forks", default="10,20")
    parser.add_argument("--delay-ms", type=int, default=20)
    args = parser.parse_args()
    fleet = Fleet(args.hosts, timeout=10, extra=["--delay-ms", str(args.delay_ms)])
    env = fleet.environment()
    try:
        src = fleet.path("approved")
        first = fleet.hosts()[0]
        tcp, ftp = fleet.ports[first]
        subprocess.run([fleet.cli, "snapshot", fleet.path("x.mlb"), src, "--create", "--tcp", "127.0.0.1:%d" % tcp,
                        "--ftp-port", str(ftp), "--access-code-file", "/dev/stdin"],
                       input=fleet.access_code + "\n", text=True, capture_output=True, check=False)
        print("%d simulated controllers, --delay-ms %d\n" % (args.hosts, args.delay_ms))
        print("| run | wall | CPU | whole tree | largest process | exit |")
        print("|---|---|---|---|---|---|")
        for forks in (int(f) for f in args.forks.split(",")):
            repo = fleet.path("repo-%d" % forks)
            backup = fleet.playbook_command("corvane.pellion.backup_git", {"pellion_backup_repo": repo}, forks)
            wall, cpu = row("backup into git, forks %d (first)" % forks, measure(backup, env))
            row("backup into git, forks %d (nothing changed)" % forks, measure(backup, env))
            drift = fleet.playbook_command("corvane.pellion.drift_report", {
                "pellion_drift_src": src, "pellion_drift_dest": fleet.path("drift-%d" % forks)}, forks)
            row("drift report, forks %d" % forks, measure(drift, env))
            print("|   %d controllers' backup at this rate: %.0f s wall, %.0f s CPU |||||" % (
                500, wall * 500 / args.hosts, cpu * 500 / args.hosts))
    finally:
        fleet.close()


if __name__ == "__main__":
    sys.exit(main())
