"""The snapshot module: a backup is never worse than the last one, scratch
space never outlives a run or reaches git, backups are private, access codes
are never prompted for and need not be masked."""

import hashlib
import json
import os
import pty
import select
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "setup_fleet"))
from fleet import Fleet, expect, finish  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SNAP = os.path.join(HERE, "snap.yml")


def tree(folder):
    """Every file under folder with its content's hash and mode, and every folder's mode."""
    out = {}
    for root, dirs, files in os.walk(folder):
        out[os.path.relpath(root, folder) + "/"] = oct(os.stat(root).st_mode & 0o777)
        for name in files:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                digest = hashlib.sha256(f.read()).hexdigest()
            out[os.path.relpath(path, folder)] = (digest, oct(os.stat(path).st_mode & 0o777))
    return out


def scratch_entries(backups):
    root = os.path.join(backups, ".corvane-scratch")
    return sorted(n for n in os.listdir(root) if n != ".gitignore") if os.path.isdir(root) else []


def descendants(pid):
    """The processes below pid: {pid: command line}."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
                with open("/proc/%s/cmdline" % entry, "rb") as f:
                    cmd = f.read().replace(b"\0", b" ").decode(errors="replace")
            except OSError:
                continue
            children.setdefault(ppid, []).append((int(entry), cmd))
    out, todo = {}, [pid]
    while todo:
        for child, cmd in children.get(todo.pop(), []):
            out[child] = cmd
            todo.append(child)
    return out


def git(folder, *args):
    return subprocess.run(["git", "-C", folder] + list(args), capture_output=True, text=True, check=True).stdout


def kill_during_snapshot(fleet, backups, sig, inventory):
    """Starts a backup of a slow controller, sends sig to the module once corvane-cli runs;
    returns the corvane-cli pids it saw."""
    command = fleet.playbook_command(SNAP, {"backups": backups}, 1, inventory, ["-l", "pellion1"])
    playbook = subprocess.Popen(command, env=fleet.environment(), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
    clis, end = [], time.time() + 60
    while time.time() < end and not clis:
        clis = [p for p, c in descendants(playbook.pid).items() if c.startswith(("corvane-cli snapshot",
                                                                                 fleet.cli + " snapshot"))]
        time.sleep(0.1)
    if clis:
        time.sleep(0.5)
        with open("/proc/%d/stat" % clis[0]) as f:
            module = int(f.read().rsplit(")", 1)[1].split()[1])  # corvane-cli's parent: the module
        os.kill(module, sig)
    playbook.wait(120)
    return clis


def cli_gone(pids, wait=10):
    end = time.time() + wait
    while time.time() < end:
        if not any(os.path.exists("/proc/%d" % p) and "corvane-cli" in open("/proc/%d/cmdline" % p).read()
                   for p in pids):
            return True
        time.sleep(0.2)
    return False


def main():
    fleet = Fleet(2)
    code_file = fleet.path("code")
    with open(code_file, "w") as f:
        f.write(fleet.access_code + "\n")
    inventory = fleet.inventory(groupvars={"pellion_access_code": None, "pellion_access_code_file": code_file})
    backups = fleet.path("backups")
    try:
        # A good backup, private, and its scratch space out of git's reach.
        run, res = fleet.playbook_results(SNAP, {"backups": backups}, inventory)
        expect(run.rc == 0 and run.count("changed") == 2, "first backup: changed on each", run)
        good = tree(os.path.join(backups, "pellion1"))
        folders = set(m for k, m in good.items() if k.endswith("/"))
        files = set(v[1] for k, v in good.items() if not k.endswith("/"))
        modes = folders, files
        expect(modes == ({"0o700"}, {"0o600"}), "backup folders 0700, files 0600: %s" % (modes,))
        expect(scratch_entries(backups) == [], "no scratch folder left after a run")
        git(backups, "init", "-q")
        git(backups, "add", "-A")
        expect(not any(".corvane-scratch" in p for p in git(backups, "ls-files").split()),
               "git add -A picks up nothing of the scratch space")

        # A controller that refuses one code: dest stays byte for byte, the task fails naming it.
        for keep in (False, True):
            fleet.restart("pellion1", ["--reject", "CF:101"])
            inv = fleet.inventory(groupvars={"pellion_access_code": None, "pellion_access_code_file": code_file})
            run, res = fleet.playbook_results(SNAP, {"backups": backups, "keep_failed": keep}, inv)
            r = res.get("pellion1", {})
            expect(run.rc != 0 and run.host("pellion1", "failed") == 1,
                   "keep_failed=%s: a partial snapshot fails the host" % keep, run)
            expect([e.get("code") for e in r.get("not_read", [])] == [101] and "101" in r.get("msg", "")
                   and any("101" in m for m in r.get("messages", [])),
                   "keep_failed=%s: code 101 named in not_read, msg and messages: %s" % (keep, r.get("msg")))
            expect(tree(os.path.join(backups, "pellion1")) == good, "keep_failed=%s: dest byte-identical" % keep)
            kept = r.get("failed_snapshot")
            incomplete = [n for n in os.listdir(backups) if ".incomplete-" in n]
            if keep:
                expect(kept and os.path.exists(os.path.join(kept, "manifest.json"))
                       and oct(os.stat(kept).st_mode & 0o777) == "0o700" and incomplete == [os.path.basename(kept)],
                       "keep_failed: the incomplete snapshot kept beside dest, private: %s" % kept)
            else:
                expect(kept is None and incomplete == [], "no keep_failed: no incomplete snapshot left")
            expect(run.host("pellion2", "failed") == 0, "keep_failed=%s: the other host succeeds" % keep)
            expect(scratch_entries(backups) == [], "keep_failed=%s: no scratch folder left" % keep)

        # A changed controller in check and diff mode: the diff from dest to the controller, dest untouched.
        fleet.restart("pellion1")
        inv = fleet.inventory(groupvars={"pellion_access_code": None, "pellion_access_code_file": code_file})
        changed = fleet.path("changed")
        subprocess.run(["corvane-cli", "snapshot", changed + ".mlb", changed, "--create", "--only", "config",
                        "--tcp", "127.0.0.1:%d" % fleet.ports["pellion1"][0]], check=True, capture_output=True)
        subprocess.run(["corvane-cli", "set", os.path.join(changed, "config.mlb"), "Pulse Outputs", "101", "1"],
                       check=True)
        subprocess.run(["corvane-cli", "apply", changed, "--tcp", "127.0.0.1:%d" % fleet.ports["pellion1"][0]],
                       check=True, capture_output=True)
        run = fleet.playbook(SNAP, {"backups": backups}, ["--check", "--diff", "-l", "pellion1"], inventory=inv)
        expect(run.host("pellion1", "changed") == 1 and "--- before: dest: config" in run.out
               and "+++ after: controller: config" in run.out and "-1 101 Pulse Output Function value: 0 No"
               in run.out and "+1 101 Pulse Output Function value: 1 Yes" in run.out,
               "check+diff: the code's change from dest to the controller", run)
        expect(tree(os.path.join(backups, "pellion1")) == good, "check mode: dest untouched")

        # The module stopped by SIGTERM: corvane-cli stops, nothing left behind; kill -9: what is
        # left is out of git's reach, corvane-cli dies with the module, and the next run removes it.
        fleet.restart("pellion1", ["--delay-ms", "20"])
        inv = fleet.inventory(groupvars={"pellion_access_code": None, "pellion_access_code_file": code_file})
        clis = kill_during_snapshot(fleet, backups, signal.SIGTERM, inv)
        expect(clis and cli_gone(clis), "SIGTERM: corvane-cli stopped with the module")
        expect(scratch_entries(backups) == [], "SIGTERM: no scratch folder left: %s" % scratch_entries(backups))
        expect(tree(os.path.join(backups, "pellion1")) == good, "SIGTERM: dest untouched")
        clis = kill_during_snapshot(fleet, backups, signal.SIGKILL, inv)
        expect(clis and cli_gone(clis), "kill -9: corvane-cli dies with the module")
        left = scratch_entries(backups)
        git(backups, "add", "-A")
        expect(len(left) == 1 and not any(".corvane-scratch" in p for p in git(backups, "ls-files").split()),
               "kill -9: the scratch folder left (%s) is ignored by git add -A" % left)
        fleet.restart("pellion1")
        inv = fleet.inventory(groupvars={"pellion_access_code": None, "pellion_access_code_file": code_file})
        run, res = fleet.playbook_results(SNAP, {"backups": backups}, inv)
        expect(run.rc == 0 and scratch_entries(backups) == [], "the next run removes the dead run's scratch folder",
               run)
    finally:
        fleet.close()
    access_codes()
    return finish()


def access_codes():
    """A code of 0000: given as access_code, Ansible masks every value holding it; given as
    access_code_file, nothing is masked. No code: the task fails at once, nothing sent, no prompt."""
    fleet = Fleet(1, access_code="0000", extra=["--crc", "00000ABC"])
    code_file = fleet.path("code")
    with open(code_file, "w") as f:
        f.write("0000\n")
    try:
        backups = fleet.path("backups")
        for given, var, masked in (("access_code", "0000", True), ("access_code_file", code_file, False)):
            inv = fleet.inventory(groupvars={"pellion_access_code": None, "pellion_" + given: var})
            run, res = fleet.playbook_results(SNAP, {"backups": backups + given}, inv)
            rc, raw = run.rc, json.dumps(res)
            crc = res.get("pellion1", {}).get("manifest", {}).get("firmwareCrc")
            if masked:
                expect(rc == 0 and crc != "00000ABC", "access_code 0000: Ansible masks the CRC (%s)" % crc)
            else:
                expect(rc == 0 and crc == "00000ABC" and "********" not in raw,
                       "access_code_file with 0000: nothing masked (%s)" % crc)

        # No code at all, under a terminal: fails at once, names the options, never prompts.
        open(fleet.log_path("pellion1"), "w").close()
        inv = fleet.inventory(groupvars={"pellion_access_code": None})
        command = fleet.playbook_command(SNAP, {"backups": backups}, 1, inv)
        pid, fd = pty.fork()
        if pid == 0:
            os.execvpe(command[0], command, fleet.environment())
        out, start = b"", time.time()
        while time.time() - start < 60:
            ready = select.select([fd], [], [], 1)[0]
            if ready:
                try:
                    chunk = os.read(fd, 4096)
                except OSError:
                    break
                if not chunk:
                    break
                out += chunk
        finished = False
        while not finished and time.time() - start < 60:
            finished = os.waitpid(pid, os.WNOHANG)[0] == pid
            time.sleep(0.1)
        if not finished:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
        text = out.decode(errors="replace")
        expect(finished and "access_code or access_code_file" in text and "Access code:" not in text,
               "no code: fails at once naming the options, no prompt (%.1f s)" % (time.time() - start))
        if "access_code or access_code_file" not in text:
            print(text)
        expect(fleet.log("pellion1") == [], "no code: nothing sent to the controller")
    finally:
        fleet.close()


if __name__ == "__main__":
    sys.exit(main())
