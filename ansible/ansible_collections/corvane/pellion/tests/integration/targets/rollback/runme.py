"""The shipped playbooks on an inventory shaped like the manual's (per-host vars
all optional): back up, roll a change out, roll it back by host name, latest
or named."""

import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "setup_fleet"))
from fleet import Fleet, expect, finish, shipped_playbooks  # noqa: E402


def manual_inventory(fleet, code_file):
    """pump7 with ansible_host alone (the default ports, when they are free), dock1 with its
    ports given; group vars only the connection, the interpreter and the access code file."""
    import json
    hosts = {}
    for host, (tcp, ftp) in fleet.ports.items():
        hosts[host] = {"ansible_host": "127.0.0.1"}
        if (tcp, ftp) != (7734, 21):
            hosts[host].update(pellion_port=tcp, pellion_ftp_port=ftp)
    path = fleet.path("manual.json")
    with open(path, "w") as f:
        json.dump({"pellion": {"hosts": hosts, "vars": {
            "ansible_connection": "local", "ansible_python_interpreter": sys.executable,
            "pellion_access_code_file": code_file}}}, f)
    return path


def start_on_default_ports(fleet, host):
    """host's simulator on the controller's own ports (7734, FTP 21); False when they are taken."""
    proc = subprocess.Popen([fleet.sim, "--tcp", "7734", "--ftp-port", "21", "--ftp-root", fleet.path(host + "-ftp"),
                             "--access-code", fleet.access_code, "--log", fleet.log_path(host), "--exit-with-parent"],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    lines = proc.stdout.readline(), proc.stdout.readline()
    if not lines[1].startswith("listening ftp"):
        proc.wait()
        return False
    fleet.procs[host], fleet.ports[host] = proc, (7734, 21)
    return True


def main():
    fleet = Fleet(0)
    if not start_on_default_ports(fleet, "pump7"):
        print("the ports 7734 and 21 are taken: pump7 gets its ports in the inventory")
        fleet.start("pump7")
    fleet.start("dock1")
    code_file = fleet.path("code")
    with open(code_file, "w") as f:
        f.write(fleet.access_code + "\n")
    inv = manual_inventory(fleet, code_file)
    playbooks = shipped_playbooks()
    backups, before = fleet.path("backups"), fleet.path("before")
    try:
        run = fleet.playbook(os.path.join(playbooks, "backup.yml"), {"backups": backups}, inventory=inv)
        expect(run.rc == 0 and run.count("changed") == 2 and "is undefined" not in run.out,
               "backup.yml on the manual's inventory: both backed up", run)

        src = fleet.path("blend")
        shutil.copytree(os.path.join(backups, "pump7"), src)
        subprocess.run(["corvane-cli", "set", os.path.join(src, "config.mlb"), "Pulse Outputs", "101", "1"],
                       check=True)
        apply = os.path.join(playbooks, "apply.yml")
        rollback = os.path.join(playbooks, "rollback.yml")
        run = fleet.playbook(apply, {"src": src, "backup_dir": before}, inventory=inv)
        expect(run.rc == 0 and run.count("changed") == 2, "apply.yml: the change on both", run)

        # The latest kept state of each host goes back.
        fleet.clear_logs()
        run = fleet.playbook(rollback, {"backup_dir": before}, inventory=inv)
        expect(run.rc == 0 and run.count("changed") == 2
               and all("PC CF 101 0" in fleet.log(h) for h in fleet.hosts()),
               "rollback.yml: each host's latest state put back", run)
        run = fleet.playbook(os.path.join(playbooks, "backup.yml"), {"backups": backups}, inventory=inv)
        expect(run.rc == 0 and run.count("changed") == 0, "after the rollback both match their backups", run)

        # A named state, on one host; the other keeps the change.
        run = fleet.playbook(apply, {"src": src, "backup_dir": before}, inventory=inv)
        named = sorted(n for n in os.listdir(before) if n.startswith("blend-dock1-"))[0]
        fleet.clear_logs()
        run = fleet.playbook(rollback, {"backup_dir": before, "backup": named}, ["-l", "dock1"], inventory=inv)
        expect(run.rc == 0 and run.host("dock1", "changed") == 1 and "PC CF 101 0" in fleet.log("dock1")
               and fleet.writes("pump7") == [], "rollback.yml -e backup=%s -l dock1: that state on dock1 alone"
               % named, run)

        # A host without a kept state fails, naming it.
        os.makedirs(fleet.path("empty"))
        run, res = fleet.playbook_results(rollback, {"backup_dir": fleet.path("empty")}, inventory=inv)
        expect(run.rc != 0 and run.count("failed") == 2
               and "no state of pump7 is kept" in res.get("pump7", {}).get("msg", ""),
               "rollback.yml with nothing kept: each host fails, naming itself", run)
    finally:
        fleet.close()
    return finish()


if __name__ == "__main__":
    sys.exit(main())
