#!/usr/bin/python3
"""Five simulated controllers run as a fleet through the corvane.pellion
collection: back them all up, apply a changed snapshot in check mode (nothing
written), apply it (changed on each), apply it again (changed on none), and
break one controller part-way (that host fails, the others finish).

usage: fleet_test.py --sim PELLION_SIM --cli CORVANE_CLI [--hosts N] [--keep]
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
COLLECTIONS = os.path.dirname(HERE)
ACCESS_CODE = "4711"


class Fleet:
    def __init__(self, sim, cli, work, count, timeout=2):
        self.sim, self.cli, self.work, self.timeout = sim, cli, work, timeout
        self.procs = {}
        self.ports = {}
        for n in range(1, count + 1):
            self.start("pellion%d" % n)

    def start(self, host, extra=()):
        root = os.path.join(self.work, host + "-ftp")
        log = os.path.join(self.work, host + ".log")
        proc = subprocess.Popen([self.sim, "--tcp", "0", "--ftp-root", root, "--access-code", ACCESS_CODE,
                                 "--log", log, "--exit-with-parent"] + list(extra),
                                stdout=subprocess.PIPE, text=True)
        tcp = proc.stdout.readline().strip()
        ftp = proc.stdout.readline().strip()
        if not tcp.startswith("listening tcp") or not ftp.startswith("listening ftp"):
            raise SystemExit("pellion-sim did not start: %r %r" % (tcp, ftp))
        self.procs[host] = proc
        self.ports[host] = (int(tcp.rsplit(":", 1)[1]), int(ftp.rsplit(":", 1)[1]))

    def stop(self, host):
        self.procs[host].terminate()
        self.procs[host].wait()

    def stop_all(self):
        for host in list(self.procs):
            self.stop(host)

    def log(self, host):
        with open(os.path.join(self.work, host + ".log")) as f:
            return f.read().splitlines()

    def clear_logs(self):
        for host in self.procs:
            open(os.path.join(self.work, host + ".log"), "w").close()

    def inventory(self):
        path = os.path.join(self.work, "inventory.json")
        hosts = {h: {"ansible_host": "127.0.0.1", "pellion_port": p[0], "pellion_ftp_port": p[1]}
                 for h, p in sorted(self.ports.items())}
        inventory = {"pellion": {"hosts": hosts, "vars": {
            "ansible_connection": "local", "ansible_python_interpreter": "/usr/bin/python3",
            "pellion_access_code": ACCESS_CODE, "pellion_timeout": self.timeout}}}
        with open(path, "w") as f:
            json.dump(inventory, f)
        return path

    def playbook_command(self, name, extra_vars, forks=5, *options):
        """The ansible-playbook command line and environment of a run."""
        env = dict(os.environ)
        env.update(ANSIBLE_COLLECTIONS_PATH=COLLECTIONS, ANSIBLE_LOCAL_TEMP=os.path.join(self.work, "tmp"),
                   ANSIBLE_RETRY_FILES_ENABLED="False", ANSIBLE_NOCOLOR="1",
                   PATH=os.path.dirname(self.cli) + os.pathsep + env.get("PATH", ""))
        command = ["ansible-playbook", "-i", self.inventory(), "-f", str(forks), "-e", json.dumps(extra_vars),
                   os.path.join(HERE, name)] + list(options)
        return command, env

    def playbook(self, name, extra_vars, *options):
        """Runs a playbook; its exit code, the recap per host and what it printed."""
        command, env = self.playbook_command(name, extra_vars, 5, *options)
        result = subprocess.run(command, env=env, capture_output=True, text=True)
        stats = {}
        recap = result.stdout.split("PLAY RECAP", 1)[-1]
        for line in recap.splitlines():
            if ":" in line and "ok=" in line:
                host, counts = line.split(":", 1)
                stats[host.strip()] = {k: int(v) for k, v in (c.split("=") for c in counts.split())}
        if not stats:
            raise SystemExit("%s printed no recap (exit %d):\n%s\n%s" % (name, result.returncode, result.stdout,
                                                                         result.stderr))
        return result.returncode, stats, result.stdout


failures = []


def expect(condition, what):
    print(("ok      " if condition else "FAILED  ") + what)
    if not condition:
        failures.append(what)


def count(stats, key):
    return sum(1 for s in stats.values() if s.get(key))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--hosts", type=int, default=5)
    parser.add_argument("--keep", action="store_true", help="keep the work folder")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="corvane-fleet-")
    fleet = Fleet(os.path.abspath(args.sim), os.path.abspath(args.cli), work, args.hosts)
    hosts = args.hosts
    try:
        backups = os.path.join(work, "backups")
        rc, stats, _ = fleet.playbook("backup.yml", {"backups": backups})
        expect(rc == 0 and count(stats, "changed") == hosts, "back up %d controllers: changed on each" % hosts)
        expect(all(os.path.exists(os.path.join(backups, h, "manifest.json")) for h in fleet.ports),
               "a snapshot folder per controller")
        rc, stats, _ = fleet.playbook("backup.yml", {"backups": backups})
        expect(rc == 0 and count(stats, "changed") == 0, "a second backup of unchanged controllers: changed on none")

        # The approved configuration: controller 1's snapshot with one code and one equation more.
        src = os.path.join(work, "approved")
        shutil.copytree(os.path.join(backups, "pellion1"), src)
        cli = [args.cli]
        subprocess.run(cli + ["set", os.path.join(src, "config.mlb"), "Pulse Outputs", "101", "1"], check=True)
        subprocess.run(cli + ["equations", "add", os.path.join(src, "equations.eqb"), "TIMER2", "45"], check=True,
                       stdout=subprocess.DEVNULL)
        before = os.path.join(work, "before")

        fleet.clear_logs()
        rc, stats, report = fleet.playbook("apply.yml", {"src": src, "backup_dir": before}, "--check", "--diff")
        expect(rc == 0 and count(stats, "changed") == hosts, "check mode: changed on each")
        expect(not any(line.startswith("PC") for h in fleet.ports for line in fleet.log(h)),
               "check mode: the simulators' logs hold no PC")
        expect(report.count("+++ after: src: config") == hosts and report.count("+++ after: src: equations") == hosts,
               "check mode: a diff of the codes and of the equations for each host")

        rc, stats, _ = fleet.playbook("apply.yml", {"src": src, "backup_dir": before})
        expect(rc == 0 and count(stats, "changed") == hosts, "apply: changed=%d" % hosts)
        expect(all("PC CF 101 1" in fleet.log(h) for h in fleet.ports), "apply: each controller got PC CF 101 1")
        expect(len(os.listdir(before)) == hosts, "apply: each controller's state kept")

        fleet.clear_logs()
        rc, stats, _ = fleet.playbook("apply.yml", {"src": src, "backup_dir": before})
        expect(rc == 0 and count(stats, "changed") == 0, "apply again: changed=0")
        expect(not any(line.startswith("PC") for h in fleet.ports for line in fleet.log(h)),
               "apply again: nothing written")

        # Controller 3 stops answering part-way through its read.
        subprocess.run(cli + ["set", os.path.join(src, "config.mlb"), "Pulse Outputs", "101", "0"], check=True)
        fleet.stop("pellion3")
        fleet.start("pellion3", ["--silent-after", "40"])
        rc, stats, _ = fleet.playbook("apply.yml", {"src": src, "backup_dir": before})
        expect(rc != 0 and stats["pellion3"].get("failed") == 1, "a broken controller: its host fails")
        expect(all(stats[h].get("changed") == 1 and not stats[h].get("failed")
                   for h in fleet.ports if h != "pellion3"), "a broken controller: the others finish")
    finally:
        fleet.stop_all()
        if args.keep:
            print("work folder: " + work)
        else:
            shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
