"""corvane.pellion.facts against two simulated controllers of different
firmware, Position ID and files: what each holds, the files as a snapshot's
manifest records them, a clock skew near 0, nothing written, check mode, and
no access code refused before contact."""

import json
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "setup_fleet"))
import fleet  # noqa: E402
from fleet import expect  # noqa: E402

PLAYBOOK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "facts.yml")


def run(f, options=(), **extra):
    """The facts task on each host; the run, and each host's result and ansible_facts.pellion."""
    out = f.path("results")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    r = f.playbook(PLAYBOOK, dict(out=out, **extra), options=options)
    return r, f.host_files(out)


def cli(f, *args, allowed=(0,)):
    done = subprocess.run([f.cli] + list(args), capture_output=True, text=True, check=False)
    if done.returncode not in allowed:
        raise SystemExit("corvane-cli %s exited %d: %s" % (args[0], done.returncode, done.stderr))
    return done.stdout


def manifest_files(f, host):
    """The controller files as corvane-cli snapshot records them."""
    folder = f.path("snapshot-" + host)
    code = f.path("code")
    with open(code, "w") as fp:
        fp.write(f.access_code + "\n")
    tcp, ftp = f.ports[host]
    cli(f, "snapshot", f.path("link.mlb"), folder, "--tcp", "127.0.0.1:%d" % tcp, "--ftp-port", str(ftp),
        "--access-code-file", code, "--only", "equations,transaction,prove,display,translation,cards",
        allowed=(0, 3))  # 3: the sample prove report does not build back, its image is kept
    with open(os.path.join(folder, "manifest.json")) as fp:
        files = json.load(fp)["files"]
    return {e["controllerFile"]: (e["present"], e["image"]["size"] if e["present"] else None,
                                  e["image"]["crc32"] if e["present"] else None) for e in files}


def utc_offset():
    """The control node's local time less UTC, in seconds."""
    return -(time.altzone if time.localtime().tm_isdst > 0 else time.timezone)


def main():
    f = fleet.Fleet()
    try:
        f.start("pellion1")
        # The second controller's clock an hour ahead: its local time is UTC+1.
        zone = os.environ.get("TZ")
        os.environ["TZ"] = "XXX-1"
        try:
            f.start("pellion2", ["--crc", "BB1C1A88"])
        finally:
            if zone is None:
                del os.environ["TZ"]
            else:
                os.environ["TZ"] = zone
        hosts = f.hosts()
        cli(f, "new", f.path("link.mlb"))
        for n, h in enumerate(hosts, 1):
            cli(f, "send", f.path("link.mlb"), "PC SY 121 PUMP%d" % n, "--tcp", "127.0.0.1:%d" % f.ports[h][0])
        # The second controller lacks one file and holds another changed.
        os.remove(f.path("pellion2-ftp", "CONFIG", "CARDDATA.CFG"))
        with open(f.path("pellion2-ftp", "CONFIG", "LANGUAGE.CFG"), "ab") as fp:
            fp.write(b"\0" * 10)
        expected = {h: manifest_files(f, h) for h in hosts}
        expect(expected["pellion1"] != expected["pellion2"], "the two controllers' files differ")

        for options in ((), ("--check",)):
            what = "facts%s: " % (" in check mode" if options else "")
            f.clear_logs()
            r, res = run(f, options, code=f.access_code)
            expect(r.rc == 0 and r.count("changed") == 0, what + "ok, changed on none", r)
            facts = {h: res.get(h, {}).get("pellion") or {} for h in hosts}
            expect([(facts[h].get("firmware_crc"), facts[h].get("firmware_revision")) for h in hosts]
                   == [("DF69BBA8", 0.03), ("BB1C1A88", 0.01)],
                   what + "each controller's firmware CRC and revision: %s"
                   % [(facts[h].get("firmware_crc"), facts[h].get("firmware_revision")) for h in hosts])
            expect([facts[h].get("position_id") for h in hosts] == ["PUMP1", "PUMP2"]
                   and all(facts[h].get("mac_address") == "00:1B:7A:00:00:01" for h in hosts),
                   what + "each controller's Position ID and the MAC address")
            links = {h: {"port": "TCP/IP", "address": "127.0.0.1", "tcp_port": f.ports[h][0], "ftp_port": f.ports[h][1]}
                     for h in hosts}
            expect(all(facts[h].get("link") == links[h] for h in hosts),
                   what + "the link of each: %s" % [facts[h].get("link") for h in hosts])
            got = {h: {e["name"]: (e["present"], e["size"], e["crc32"]) for e in facts[h].get("files", [])}
                   for h in hosts}
            expect(got == expected, what + "the files, sizes and CRC-32s of the snapshot's manifest: %s" % got)
            skews = [(facts[h].get("clock_skew"), facts[h].get("clock_skew_precision")) for h in hosts]
            expect(all(s is not None and p is not None and abs(s - ahead) <= p + 0.5
                       for (s, p), ahead in zip(skews, (0, 3600 - utc_offset()))),
                   what + "clock skews near 0 and an hour less the control node's UTC offset, within their "
                   "precision: %s" % skews)
            expect(not any(f.writes(h) for h in hosts), what + "nothing written (no PC, XC, STOR)")

        f.clear_logs()
        r, res = run(f, files=False)
        facts = {h: res.get(h, {}).get("pellion") or {} for h in hosts}
        expect(r.rc == 0 and all("files" not in facts[h] and facts[h].get("firmware_crc") for h in hosts),
               "files: false: the other facts, no access code needed", r)

        f.clear_logs()
        r, res = run(f)
        msgs = [res.get(h, {}).get("result", {}).get("msg", "") for h in hosts]
        expect(r.count("failed") == 2 and all("access_code" in m for m in msgs),
               "no access code: fails naming the option (%s)" % msgs[0], r)
        expect(all(f.log(h) == [] for h in hosts), "no access code: not a line to either simulator")
    finally:
        f.close()
    return fleet.finish()


if __name__ == "__main__":
    sys.exit(main())
