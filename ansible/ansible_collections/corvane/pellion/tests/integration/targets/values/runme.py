"""corvane.pellion.values against two simulated controllers: gathered, merged
(and its second run writing nothing), check and diff mode, replaced, rendered
without a controller, entries refused before any line goes out, and a write
the controller refuses."""

import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "setup_fleet"))
import fleet  # noqa: E402
from fleet import expect  # noqa: E402

PLAYBOOK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "values.yml")


def run(f, codes, state="merged", options=(), **extra):
    """One values task on each host; the run and each host's result."""
    out = f.path("results")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    extra_vars = dict(codes=codes, state=state, out=out, **extra)
    r = f.playbook(PLAYBOOK, extra_vars, options=options)
    return r, f.host_files(out)


def send(f, host, command):
    """A request straight to host's simulator, outside the module."""
    subprocess.run([f.cli, "send", f.path("link.mlb"), command, "--tcp", "127.0.0.1:%d" % f.ports[host][0]],
                   check=True, capture_output=True)


def cli_out(f, *args):
    return subprocess.run([f.cli] + list(args), check=True, capture_output=True, text=True).stdout


def gathered_value(result, directory, code):
    return next((c["value"] for c in result.get("gathered", []) if c["directory"] == directory and c["code"] == code),
                None)


def main():
    f = fleet.Fleet(2)
    try:
        subprocess.run([f.cli, "new", f.path("link.mlb")], check=True)
        hosts = f.hosts()
        first, second = hosts

        # gathered: what each simulator holds, one of them changed outside the module.
        send(f, second, "PC CF 104 0123")
        f.clear_logs()
        r, res = run(f, [{"directory": "Pulse Outputs"}, {"directory": 5, "code": 103}], state="gathered")
        expect(r.rc == 0 and r.count("changed") == 0, "gathered: ok, changed on none", r)
        expect(gathered_value(res[first], "Pulse Outputs", 104) == "0000"
               and gathered_value(res[second], "Pulse Outputs", 104) == "0123",
               "gathered: each host's own Pulse Outputs 104 (0000, 0123)", r)
        expect(all(sorted((c["directory"], c["code"]) for c in res[h]["gathered"])
                   == [("General Purpose", 103)] + [("Pulse Outputs", c) for c in (101, 102, 103, 104, 105)]
                   for h in hosts), "gathered: the directory asked for and the one code, nothing else", r)
        expect(all(gathered_value(res[h], "General Purpose", 103) == "00:1B:7A:00:00:01" for h in hosts),
               "gathered: the MAC address the simulator has")
        expect(not any(f.writes(h) for h in hosts), "gathered: nothing written (no PC, XC)")

        # merged, in check and diff mode first.
        codes = [{"directory": "Pulse Outputs", "code": 102, "value": 7, "level": 2}]
        f.clear_logs()
        r, res = run(f, codes, options=("--check", "--diff"))
        expect(r.rc == 0 and r.count("changed") == 2, "check: changed on each", r)
        expect(not any(f.writes(h) for h in hosts), "check: nothing written")
        expect(r.out.count("-Pulse Outputs 102 Pulse Out 1 Pulses/Amount value: 000.00") == 2
               and r.out.count("+Pulse Outputs 102 Pulse Out 1 Pulses/Amount value: 007.00") == 2
               and r.out.count("+Pulse Outputs 102 Pulse Out 1 Pulses/Amount level: 2") == 2,
               "diff: the controller's value before, the wanted value and level after, on each host", r)

        kept = f.path("kept")
        f.clear_logs()
        r, res = run(f, codes, kept=kept)
        expect(r.rc == 0 and r.count("changed") == 2, "merged: changed on each", r)
        expect(all(f.writes(h) == ["PC CF 102 007.00", "XC CF 102 2"] for h in hosts),
               "merged: exactly the one code's value and level written: %s" % {h: f.writes(h) for h in hosts})
        backups = [res[h].get("backup_dir") or "" for h in hosts]
        expect(len(set(backups)) == 2 and all(
            cli_out(f, "get", os.path.join(b, "config.mlb"), "Pulse Outputs", "102") == "000.00\n" for b in backups),
            "merged with backup: each controller's value before the write kept: %s" % backups)
        f.clear_logs()
        r, res = run(f, codes, kept=kept)
        expect(r.rc == 0 and r.count("changed") == 0, "merged again: changed on none", r)
        expect(not any(f.writes(h) for h in hosts), "merged again: nothing written (no PC, XC)")
        expect(sorted(os.listdir(kept)) == sorted(os.path.basename(b) for b in backups),
               "merged again: no new backup folder")
        # A level left out keeps the controller's: no level 0 asked for, nothing written.
        r, res = run(f, [{"directory": 1, "code": 102, "value": "7"}])
        expect(r.rc == 0 and r.count("changed") == 0 and not any(f.writes(h) for h in hosts),
               "merged without a level: the level 2 the controllers have stays, nothing written", r)

        # replaced: the rest of Pulse Outputs back to a snapshot, other directories left.
        src = f.path("approved")
        subprocess.run([f.cli, "snapshot", f.path("link.mlb"), src, "--only", "config",
                        "--tcp", "127.0.0.1:%d" % f.ports[first][0]], check=True, capture_output=True)
        subprocess.run([f.cli, "set", os.path.join(src, "config.mlb"), "Pulse Outputs", "101", "1"], check=True)
        for h in hosts:
            send(f, h, "PC CF 103 1")    # back to 0 from src
            send(f, h, "PC SY 113 1")    # another directory: stays
        f.clear_logs()
        replace = [{"directory": "Pulse Outputs", "code": 105, "value": 1}]
        r, res = run(f, replace, state="replaced", src=src)
        expect(r.rc == 0 and r.count("changed") == 2, "replaced: changed on each", r)
        want = ["PC CF 101 1", "PC CF 103 0", "PC CF 104 0000", "PC CF 105 1"]
        expect(sorted(f.writes(first)) == want[:2] + want[3:] and sorted(f.writes(second)) == want,
               "replaced: the entry and the rest of the directory as src has it, nothing else: %s"
               % {h: f.writes(h) for h in hosts})
        r, res = run(f, [{"directory": "General Purpose", "code": 113}], state="gathered")
        expect(all((gathered_value(res[h], "General Purpose", 113) or "").startswith("1 ") for h in hosts),
               "replaced: a code of another directory stays as the controller had it", r)
        f.clear_logs()
        r, res = run(f, replace, state="replaced", src=src)
        expect(r.rc == 0 and r.count("changed") == 0 and not any(f.writes(h) for h in hosts),
               "replaced again: changed on none, nothing written", r)

        # rendered: no controller contact at all.
        f.clear_logs()
        r, res = run(f, [{"directory": "Pulse Outputs", "code": 102, "value": 9, "level": 3}], state="rendered",
                     src=src)
        rendered = res.get(first, {}).get("rendered", [])
        expect(r.rc == 0 and r.count("changed") == 0, "rendered: ok, changed on none", r)
        expect({c["code"]: (c["value"], c["level"]) for c in rendered}
               == {101: ("1 Yes", None), 102: ("009.00", 3), 103: ("0 IV", None), 104: ("0000", None),
                   105: ("0 Combined", None)},
               "rendered: the entry as the code holds it, the rest of its directory from src: %s" % rendered)
        expect(all(f.log(h) == [] for h in hosts), "rendered: the simulators' logs stay empty")

        # Entries refused before any line goes out, each naming the entry.
        ok = {"directory": "Pulse Outputs", "code": 101, "value": 1}
        cases = [
            ("an unknown directory", [ok, {"directory": "Nowhere", "code": 1, "value": 1}],
             "values[1] (directory Nowhere, code 1): Unknown directory"),
            ("an unknown code", [{"directory": "Pulse Outputs", "code": 999, "value": 1}],
             "values[0] (directory Pulse Outputs, code 999): There is no program code 999"),
            ("a value out of range", [ok, {"directory": "Pulse Outputs", "code": 102, "value": 99999}],
             "values[1] (directory Pulse Outputs, code 102): Enter a number between 0 and 999.99"),
            ("a text too long", [{"directory": "Recipe 1", "code": 2, "value": "X" * 40}],
             "values[0] (directory Recipe 1, code 2):"),
            ("a level of 4", [{"directory": "Pulse Outputs", "code": 101, "value": 1, "level": 4}],
             "values[0] (directory Pulse Outputs, code 101): the security level is 1, 2 or 3, not 4"),
            ("a level of 0", [{"directory": "Pulse Outputs", "code": 101, "value": 1, "level": 0}],
             "the security level is 1, 2 or 3, not 0"),
            ("a read-only code", [{"directory": "General Purpose", "code": 101, "value": "01/01/20"}],
             "values[0] (directory General Purpose, code 101): General Purpose 101 Date cannot be set"),
            ("a code given twice", [ok, {"directory": 1, "code": 101, "value": 0}], "give each code once"),
            ("no value", [{"directory": "Pulse Outputs", "code": 101}], "values[0] (directory Pulse Outputs, code 101): give the value"),
        ]
        f.clear_logs()
        for what, bad, message in cases:
            r, res = run(f, bad)
            msgs = [res.get(h, {}).get("msg", "") for h in hosts]
            expect(r.count("failed") == 2 and all(message in m for m in msgs),
                   "refused before contact: %s (%s)" % (what, msgs[0]), r)
        r, res = run(f, [ok], state="replaced")
        expect(r.count("failed") == 2 and "src" in res[first].get("msg", ""), "replaced without src: refused", r)
        expect(all(f.log(h) == [] for h in hosts), "refused entries: not a line to either simulator")

        # A write the controller refuses: the task fails, changed since the other code went in.
        f.restart(second, ["--reject", "CF:102"])
        f.clear_logs()
        r, res = run(f, [{"directory": "Pulse Outputs", "code": 101, "value": 1},
                         {"directory": "Pulse Outputs", "code": 102, "value": 5}])
        bad = res[second]
        expect(r.host(first, "failed") == 0 and r.host(second, "failed") == 1,
               "a refused write fails that host only", r)
        expect(bad.get("changed") is True and "PC CF 101 1" in f.writes(second)
               and any("102" in e for e in bad.get("exceptions", [])) and "102" in bad.get("msg", ""),
               "a refused write: changed, the refused code named: %s" % bad.get("msg"))
    finally:
        f.close()
    return fleet.finish()


if __name__ == "__main__":
    sys.exit(main())
