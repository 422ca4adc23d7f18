#!/usr/bin/python3
"""Fleets of simulated controllers through the corvane.pellion collection.

One host's snapshot and apply through the module (a one-host playbook) against
the same through corvane-cli alone; then the backup and the apply playbooks
with 1, 5 and 20 simulators (forks 5, and forks 20 for 20). Each figure is the
wall time of the run and the peak resident memory of its largest process
(ru_maxrss of the process tree, from wait4).

usage: fleet_bench.py --sim PELLION_SIM --cli CORVANE_CLI [--runs N]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
PLAYBOOKS = os.path.join(ROOT, "ansible", "fleet")
sys.path.insert(0, os.path.join(ROOT, "ansible", "ansible_collections", "corvane", "pellion", "tests", "integration",
                                "targets", "setup_fleet"))
from fleet import ACCESS_CODE, Fleet  # noqa: E402


def pss(pid):
    """Proportional set size in bytes: shared pages counted once across the processes sharing them."""
    try:
        with open("/proc/%d/smaps_rollup" % pid) as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1]) * 1024
    except OSError:
        pass
    return 0


def tree_rss(root):
    """Memory MiB of `root` and every process below it (proportional set size,
    so that pages the forks share count once), and how many there are."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(entry))
        except (OSError, IndexError, ValueError):
            continue
    total, count, todo = 0, 0, [root]
    while todo:
        pid = todo.pop()
        total += pss(pid)
        count += 1
        todo.extend(children.get(pid, []))
    return total / 1048576.0, count


def measure(command, env=None, stdin=None, ok=(0,)):
    """Wall seconds, peak resident MiB of the largest process of the tree (wait4's
    ru_maxrss), peak memory of the whole tree at once (proportional set size,
    sampled every 20 ms) and the most processes seen at once; fails on an exit not in `ok`."""
    start = time.monotonic()
    proc = subprocess.Popen(command, env=env, stdin=subprocess.PIPE if stdin else subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if stdin:
        proc.stdin.write(stdin.encode())
        proc.stdin.close()
    peak, most = 0.0, 0
    while True:
        pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
        if pid:
            break
        total, count = tree_rss(proc.pid)
        peak, most = max(peak, total), max(most, count)
        time.sleep(0.02)
    proc.returncode = os.waitstatus_to_exitcode(status)
    seconds = time.monotonic() - start
    if proc.returncode not in ok:
        raise SystemExit("%s exited %d: %s" % (command[0], proc.returncode, proc.stderr.read().decode()))
    return seconds, usage.ru_maxrss / 1024.0, peak, most


def best(runs, fn):
    results = [fn(i) for i in range(runs)]
    return (min(r[0] for r in results), max(r[1] for r in results), max(r[2] for r in results),
            max(r[3] for r in results))


def row(what, figures):
    print("| %-62s | %6.2f s | %6.1f MiB | %7.1f MiB | %3d |" % ((what,) + figures), flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    cli = os.path.abspath(args.cli)
    # The fleet finds both programs on PATH.
    os.environ["PATH"] = os.pathsep.join([os.path.dirname(os.path.abspath(args.sim)), os.path.dirname(cli),
                                          os.environ.get("PATH", "")])
    print("| run | wall (best of %d) | largest process | whole tree | processes |" % args.runs)
    print("|---|---|---|---|---|")

    work = tempfile.mkdtemp(prefix="corvane-fleet-bench-")
    try:
        one = Fleet(1, timeout=10)
        tcp, ftp = one.ports["pellion1"]
        link = ["--tcp", "127.0.0.1:%d" % tcp, "--ftp-port", str(ftp), "--access-code-file", "/dev/stdin"]
        row("one host: corvane-cli snapshot", best(args.runs, lambda i: measure(
            [cli, "snapshot", os.path.join(work, "x.mlb"), os.path.join(work, "cli-%d" % i), "--create"] + link,
            stdin=ACCESS_CODE + "\n", ok=(0, 3))))  # 3: the sample prove report's text is cut in its document
        src = os.path.join(work, "cli-0")
        subprocess.run([cli, "set", os.path.join(src, "config.mlb"), "Pulse Outputs", "101", "1"], check=True)

        def apply_cli(i):
            # Each run changes one code back and forth, so that every run writes.
            subprocess.run([cli, "set", os.path.join(src, "config.mlb"), "Pulse Outputs", "101", str(1 - i % 2)],
                           check=True)
            return measure([cli, "apply", src, "--backup", os.path.join(work, "b-cli-%d" % i)] + link,
                           stdin=ACCESS_CODE + "\n")
        row("one host: corvane-cli apply (one code differs)", best(args.runs, apply_cli))

        backups = os.path.join(work, "module")
        row("one host: corvane.pellion.snapshot (playbook)", best(args.runs, lambda i: measure(
            one.playbook_command(os.path.join(PLAYBOOKS, "backup.yml"), {"backups": os.path.join(backups, str(i))}, 5),
            one.environment())))

        def apply_module(i):
            subprocess.run([cli, "set", os.path.join(src, "config.mlb"), "Pulse Outputs", "101", str(i % 2)],
                           check=True)
            return measure(one.playbook_command(os.path.join(PLAYBOOKS, "apply.yml"), {
                "src": src, "backup_dir": os.path.join(work, "b-mod")}, 5), one.environment())
        row("one host: corvane.pellion.config (playbook, one code differs)", best(args.runs, apply_module))
        one.close()

        for hosts, forks in ((1, 5), (5, 5), (20, 5), (20, 20)):
            fleet = Fleet(hosts, timeout=10)
            folder = fleet.work
            row("backup playbook, %d controllers, forks %d" % (hosts, forks), best(args.runs, lambda i: measure(
                fleet.playbook_command(os.path.join(PLAYBOOKS, "backup.yml"), {
                    "backups": os.path.join(folder, "b%d" % i)}, forks), fleet.environment())))

            def apply_fleet(i):
                subprocess.run([cli, "set", os.path.join(src, "config.mlb"), "Pulse Outputs", "101",
                                str((i + 1) % 2)], check=True)
                return measure(fleet.playbook_command(os.path.join(PLAYBOOKS, "apply.yml"), {
                    "src": src, "backup_dir": os.path.join(folder, "before")}, forks), fleet.environment())
            row("apply playbook, %d controllers, forks %d" % (hosts, forks), best(args.runs, apply_fleet))
            fleet.close()
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
