"""The config module across a fleet: check and diff mode, a rollout and its
rerun, and every way a change can go wrong failing its host loudly (changed
when anything was written, the state before kept and returned), the deadline
ending the writes."""

import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "setup_fleet"))
from fleet import Fleet, expect, finish, shipped_playbooks  # noqa: E402

FLEET = os.path.join(HERE, "..", "..", "..", "..", "..", "..", "fleet")
CFG = os.path.join(HERE, "cfg.yml")


def cli(*args):
    subprocess.run(["corvane-cli"] + list(args), check=True, stdout=subprocess.DEVNULL)


def rollout(fleet, work):
    """Five controllers: back up, check, apply, apply again, one broken part-way."""
    playbooks = shipped_playbooks()
    backups = os.path.join(work, "backups")
    run = fleet.playbook(os.path.join(playbooks, "backup.yml"), {"backups": backups})
    expect(run.rc == 0 and run.count("changed") == 5, "back up 5 controllers: changed on each", run)
    run = fleet.playbook(os.path.join(playbooks, "backup.yml"), {"backups": backups})
    expect(run.rc == 0 and run.count("changed") == 0, "a second backup of unchanged controllers: changed on none",
           run)

    # The approved configuration: controller 1's snapshot with one code and one equation more.
    src = os.path.join(work, "approved")
    shutil.copytree(os.path.join(backups, "pellion1"), src)
    cli("set", os.path.join(src, "config.mlb"), "Pulse Outputs", "101", "1")
    cli("equations", "add", os.path.join(src, "equations.eqb"), "TIMER2", "45")
    before = os.path.join(work, "before")
    apply = os.path.join(playbooks, "apply.yml")

    fleet.clear_logs()
    run = fleet.playbook(apply, {"src": src, "backup_dir": before}, ["--check", "--diff"])
    expect(run.rc == 0 and run.count("changed") == 5, "check mode: changed on each", run)
    expect(not any(fleet.writes(h) for h in fleet.hosts()), "check mode: nothing written")
    expect(run.out.count("+++ after: src: config") == 5 and run.out.count("+++ after: src: equations") == 5,
           "check mode: a diff of the codes and of the equations for each host", run)
    expect(not os.path.exists(before) or os.listdir(before) == [], "check mode: no state kept")

    run = fleet.playbook(apply, {"src": src, "backup_dir": before})
    expect(run.rc == 0 and run.count("changed") == 5, "apply: changed on each", run)
    expect(all("PC CF 101 1" in fleet.log(h) for h in fleet.hosts()), "apply: each controller got PC CF 101 1")
    kept = sorted(os.listdir(before))
    expect([k.rsplit("-", 1)[0] for k in kept] == ["approved-%s" % h for h in fleet.hosts()]
           and all(oct(os.stat(os.path.join(before, k)).st_mode & 0o777) == "0o700" for k in kept),
           "apply: one private approved-HOST-TIME folder per controller: %s" % kept)

    fleet.clear_logs()
    run = fleet.playbook(apply, {"src": src, "backup_dir": before})
    expect(run.rc == 0 and run.count("changed") == 0, "apply again: changed on none", run)
    expect(not any(fleet.writes(h) for h in fleet.hosts()), "apply again: nothing written")
    expect(sorted(os.listdir(before)) == kept, "apply again: no new folder kept")

    # Controller 3 stops answering part-way through its read.
    cli("set", os.path.join(src, "config.mlb"), "Pulse Outputs", "101", "0")
    fleet.restart("pellion3", ["--silent-after", "40"])
    run = fleet.playbook(apply, {"src": src, "backup_dir": before})
    expect(run.rc != 0 and run.host("pellion3", "failed") == 1, "a broken controller: its host fails", run)
    expect(all(run.host(h, "changed") == 1 and not run.host(h, "failed") for h in fleet.hosts() if h != "pellion3"),
           "a broken controller: the others finish", run)
    fleet.restart("pellion3")

    # A stopped rollout: max_fail_percentage 0, one at a time, the first controller refusing.
    cli("set", os.path.join(src, "config.mlb"), "Pulse Outputs", "101", "1")
    fleet.restart("pellion1", ["--reject", "PC:*"])
    fleet.clear_logs()
    run = fleet.playbook(apply, {"src": src, "backup_dir": before, "pellion_serial": "1",
                                 "pellion_max_fail_percentage": "0"})
    expect(run.rc != 0 and run.host("pellion1", "failed") == 1
           and not any(fleet.writes(h) for h in fleet.hosts() if h != "pellion1"),
           "max_fail_percentage 0: a refused write stops the rollout at the first controller", run)
    fleet.restart("pellion1")


def failures(fleet, work):
    """One controller, a change of three codes and an equation, each fault in turn."""
    src = os.path.join(work, "three")
    subprocess.run(["corvane-cli", "snapshot", src + ".mlb", src, "--create", "--tcp",
                    "127.0.0.1:%d" % fleet.ports["pellion1"][0], "--ftp-port", str(fleet.ports["pellion1"][1]),
                    "--access-code-file", "/dev/stdin"], input=fleet.access_code + "\n", text=True,
                   capture_output=True, check=False)  # 3: the sample prove report's text is cut in its document
    for code in ("101", "102", "103"):
        cli("set", os.path.join(src, "config.mlb"), "Pulse Outputs", code, "1")
    cli("equations", "add", os.path.join(src, "equations.eqb"), "TIMER2", "45")
    # The requests of the read before the writes: a check run sends just those.
    fleet.clear_logs()
    fleet.playbook_results(CFG, {"src": src, "backup_dir": os.path.join(work, "x")}, options=["--check"])
    read = len(fleet.log("pellion1"))

    # (what, simulator faults, module vars, written, codes written)
    cases = [
        ("a refused code", ["--reject", "CF:102"], {}, True,
         ["101 Pulse Output Function", "103 Pulse Output Units"]),
        ("stop after one code", ["--silent-after", str(read + 1)], {}, True, ["101 Pulse Output Function"]),
        ("stop after one code, backup off", ["--silent-after", str(read + 1)], {"backup": False}, True,
         ["101 Pulse Output Function"]),
        ("no program-mode access", ["--refuse-program"], {}, False, []),
    ]
    for what, faults, extra, written, codes in cases:
        fleet.restart("pellion1", faults)
        before = os.path.join(work, "before-" + what.replace(" ", "-").replace(",", ""))
        run, res = fleet.playbook_results(CFG, dict(src=src, backup_dir=before, **extra), options=["-l", "pellion1"])
        r = res.get("pellion1", {})
        done = [d.get("description") for d in r.get("done", []) if d.get("document") == "config"]
        expect(run.rc != 0 and run.host("pellion1", "failed") == 1, "%s: the host fails" % what, run)
        expect(bool(r.get("changed")) == written, "%s: changed=%s" % (what, written))
        expect(done == codes, "%s: done lists the codes written: %s" % (what, done))
        kept = r.get("backup_dir")
        expect(kept and os.path.isdir(kept) and os.listdir(before) == [os.path.basename(kept)]
               and kept in r.get("msg", ""), "%s: the state before kept and returned: %s" % (what, kept))
        if faults[0] == "--reject":
            expect(any("102" in e for e in r.get("exceptions", [])) and "refused" in r.get("msg", ""),
                   "%s: the refused codes named" % what)
    fleet.restart("pellion1")

    # No access code for a folder with controller files: fails before anything is sent.
    fleet.clear_logs()
    inv = fleet.inventory(groupvars={"pellion_access_code": None})
    run, res = fleet.playbook_results(CFG, {"src": src, "backup_dir": os.path.join(work, "x")}, inventory=inv,
                                      options=["-l", "pellion1"])
    expect(run.rc != 0 and "access_code or access_code_file" in res.get("pellion1", {}).get("msg", "")
           and fleet.log("pellion1") == [], "no access code: fails at once naming the options")
    return src, read


def deadline(fleet, work, src, read):
    """The deadline ends the operation: nothing is written once it passed, in the read
    (a slow controller) or among the writes (a late reply to the first code)."""
    for what, faults, seconds, most in (
            ("a slow read", ["--delay-ms", "20"], 2, 0),
            ("a late reply to the first write", ["--late-reply", "%d:4000" % (read + 1)], 2, 1)):
        fleet.restart("pellion1", faults)
        inv = fleet.inventory(hostvars={"pellion1": {"pellion_deadline": seconds}})
        start = time.time()
        run, res = fleet.playbook_results(CFG, {"src": src, "backup_dir": os.path.join(work, "dl")},
                                          inventory=inv, options=["-l", "pellion1"])
        took = time.time() - start
        r = res.get("pellion1", {})
        at_end = fleet.log("pellion1")
        time.sleep(5)
        expect(run.host("pellion1", "failed") == 1 and "deadline" in r.get("msg", ""),
               "deadline, %s: the task fails naming the deadline (%.1f s)" % (what, took), run)
        expect(fleet.log("pellion1")[len(at_end):] == [], "deadline, %s: nothing sent after the task ended" % what)
        # The contact before the writes tests program-mode access by writing back the
        # value of SY 111 just read: no change of the controller's, so not counted.
        writes = [w for w in fleet.writes("pellion1") if not w.startswith("PC SY 111 ")]
        expect(len(writes) <= most and took < seconds + 8,
               "deadline, %s: at most %d write(s) of the change: %s" % (what, most, writes))
        fleet.clear_logs()
    fleet.restart("pellion1")


def main():
    fleet = Fleet(5)
    try:
        rollout(fleet, fleet.work)
        src, read = failures(fleet, fleet.work)
        deadline(fleet, fleet.work, src, read)
    finally:
        fleet.close()
    return finish()


if __name__ == "__main__":
    sys.exit(main())
