"""The backup role over a fleet of four controllers, one of them down: one
commit per controller that changed, the failed one in the report committed
last and failed in the recap, private modes, textconv diffs, no scratch
folder committed; then the down one back, then every one down."""

import getpass
import json
import os
import shutil
import socket
import stat
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "setup_fleet"))
from fleet import Fleet, expect, finish  # noqa: E402

PLAYBOOK = "corvane.pellion.backup_git"


def git(repo, *args):
    return subprocess.run(["git", "-C", repo] + list(args), check=True, capture_output=True, text=True).stdout


def commits(repo, since=None):
    """(hash, author, subject, files) per commit, oldest first; those after `since` only."""
    span = ["%s..HEAD" % since] if since else []
    out = git(repo, "log", "--reverse", "--name-only", "--format=%x01%H%x00%an <%ae>%x00%s", *span)
    found = []
    for chunk in out.split("\x01")[1:]:
        head, dummy, files = chunk.partition("\n")
        sha, author, subject = head.split("\x00")
        found.append((sha, author, subject, [f for f in files.splitlines() if f]))
    return found


def host_of(commit):
    """The one top folder a controller commit touches, or None when it touches anything else."""
    tops = {f.split("/", 1)[0] for f in commit[3]}
    return tops.pop() if len(tops) == 1 and all("/" in f for f in commit[3]) else None


def report(repo):
    with open(os.path.join(repo, "last-run.json")) as f:
        return json.load(f)


def wrong_modes(repo):
    """Paths under repo (its .git aside) that are not 0700 folders or 0600 files."""
    wrong = []
    for root, dirs, files in os.walk(repo):
        if root == repo:
            dirs.remove(".git")
        for name, want in [(d, 0o700) for d in dirs] + [(f, 0o600) for f in files]:
            mode = stat.S_IMODE(os.lstat(os.path.join(root, name)).st_mode)
            if mode != want:
                wrong.append("%s %o" % (os.path.relpath(os.path.join(root, name), repo), mode))
    return wrong


def git_config(fleet, name, text):
    path = fleet.path(name)
    with open(path, "w") as f:
        f.write(text)
    os.environ["GIT_CONFIG_GLOBAL"] = path
    os.environ["GIT_CONFIG_NOSYSTEM"] = "1"


def change_code(fleet, host, repo):
    """Sets 1 Pulse Outputs 101 to 1 on the controller, through apply of an edited copy of its backup."""
    edited = fleet.path("edited-" + host)
    shutil.copytree(os.path.join(repo, host), edited)
    subprocess.run([fleet.cli, "set", os.path.join(edited, "config.mlb"), "1", "101", "1"], check=True)
    tcp, ftp = fleet.ports[host]
    subprocess.run([fleet.cli, "apply", edited, "--tcp", "127.0.0.1:%d" % tcp, "--ftp-port", str(ftp),
                    "--access-code-file", "/dev/stdin", "--backup", fleet.path("before-" + host)],
                   input=fleet.access_code + "\n", check=True, capture_output=True, text=True)


def main():
    fleet = Fleet(4)
    repo = fleet.path("backups")
    down = "pellion4"
    up = ["pellion1", "pellion2", "pellion3"]
    try:
        fleet.stop(down)
        # No git identity at all: the author falls back to USER <USER@HOSTNAME>.
        git_config(fleet, "gitconfig-empty", "")
        run = fleet.playbook(PLAYBOOK, {"pellion_backup_repo": repo})
        expect(run.rc != 0 and run.host(down, "failed") == 1 and all(run.host(h, "failed") == 0 for h in up),
               "one controller down: the run fails, the recap fails it alone", run)
        history = commits(repo)
        controller_commits = [c for c in history if host_of(c)]
        expect([host_of(c) for c in controller_commits] == up,
               "one commit per controller that answered, each touching its own folder only: %s"
               % [c[2] for c in history])
        expect(all(c[2] == "%s: first snapshot" % host_of(c) for c in controller_commits),
               "their messages name the controller")
        fallback = "%s <%s@%s>" % (getpass.getuser(), getpass.getuser(), socket.gethostname())
        expect({c[1] for c in controller_commits} == {fallback}, "without a git identity the author is " + fallback)
        expect(history[-1][3] == ["last-run.json"] and down in history[-1][2], "the report is committed last")
        first = report(repo)
        expect(first["failed"] == [down] and first["committed"] == up and first["hosts"][down]["reason"],
               "the report lists the down controller with its reason: %r" % first["hosts"].get(down))
        expect(not wrong_modes(repo), "folders 0700, files 0600: %s" % wrong_modes(repo)[:5])
        expect(stat.S_IMODE(os.stat(os.path.join(repo, ".git")).st_mode) == 0o700, ".git is 0700")

        # One code changed on one controller; a user's git identity.
        git_config(fleet, "gitconfig-user", "[user]\n\tname = Night Shift\n\temail = night@example.net\n")
        change_code(fleet, "pellion2", repo)
        head = git(repo, "rev-parse", "HEAD").strip()
        run = fleet.playbook(PLAYBOOK, {"pellion_backup_repo": repo})
        new = commits(repo, head)
        expect([host_of(c) for c in new if host_of(c)] == ["pellion2"] and new[-1][3] == ["last-run.json"],
               "a second run commits the changed controller alone, then the report: %s" % [c[2] for c in new], run)
        changed = [c for c in new if host_of(c) == "pellion2"]
        if changed:
            sha, author, subject, files = changed[0]
            expect(subject == "pellion2: 101 Pulse Output Function", "its subject names the code: %r" % subject)
            expect(author == "Night Shift <night@example.net>", "the author is the user's git identity: " + author)
            body = git(repo, "log", "-1", "--format=%b", sha)
            expect("config: dir 1, 101 Pulse Output Function: value changed: 0 No -> 1 Yes" in body,
                   "its message lists the difference, old value first")
            patch = git(repo, "log", "-p", "-1", sha, "--", "pellion2/config.mlb")
            expect("-1 Pulse Outputs 101: 101 Pulse Output Function = 0 No, level 0" in patch
                   and "+1 Pulse Outputs 101: 101 Pulse Output Function = 1 Yes, level 0" in patch,
                   "git log -p shows the code's old and new value through textconv")

        # The down controller back; leftovers of a killed snapshot beside the folders.
        for leftover in (os.path.join(".corvane-scratch", "pellion1-dead", "snapshot"),
                         os.path.join(".pellion1.new-dead", "snapshot")):
            os.makedirs(os.path.join(repo, leftover))
            with open(os.path.join(repo, leftover, "config.mlb"), "w") as f:
                f.write("partial")
        fleet.start(down)
        head = git(repo, "rev-parse", "HEAD").strip()
        run = fleet.playbook(PLAYBOOK, {"pellion_backup_repo": repo})
        new = commits(repo, head)
        expect(run.rc == 0 and [host_of(c) for c in new if host_of(c)] == [down],
               "with every controller up only the one that was down gets a commit: %s" % [c[2] for c in new], run)
        expect(report(repo)["failed"] == [] and report(repo)["unchanged"] == up, "the report lists no failure")
        paths = git(repo, "log", "--all", "--name-only", "--format=").split()
        expect(not [p for p in paths if "scratch" in p or ".new-" in p], "no scratch folder was ever committed")
        expect(git(repo, "status", "--porcelain") == "", "nothing is left uncommitted")

        # Every controller down: nothing to commit but the report.
        for host in up + [down]:
            fleet.stop(host)
        head = git(repo, "rev-parse", "HEAD").strip()
        run = fleet.playbook(PLAYBOOK, {"pellion_backup_repo": repo})
        new = commits(repo, head)
        expect(run.count("failed") == 4 and [c[3] for c in new] == [["last-run.json"]]
               and report(repo)["failed"] == sorted(up + [down]),
               "every controller down: each fails, and the report naming them all is the one commit", run)
    finally:
        fleet.close()
    return finish()


if __name__ == "__main__":
    sys.exit(main())
