"""The drift role over four controllers compared with one snapshot: one
equal, one with two codes changed (one a text that needs escaping), one with
an equation more, one down. The report's cells in JSON and as a browser
renders the HTML page; nothing is written to a controller."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
from html.parser import HTMLParser

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "setup_fleet"))
from fleet import Fleet, expect, finish  # noqa: E402

PLAYBOOK = "corvane.pellion.drift_report"
DOCUMENTS = ["config", "equations", "transaction", "prove", "display", "translation", "cards"]
MARKUP = "<b>"  # 5 General Purpose 112 holds three characters


def link(fleet, host):
    tcp, ftp = fleet.ports[host]
    return ["--tcp", "127.0.0.1:%d" % tcp, "--ftp-port", str(ftp), "--access-code-file", "/dev/stdin"]


def cli(fleet, *args, host=None):
    command = [fleet.cli] + list(args) + (link(fleet, host) if host else [])
    return subprocess.run(command, input=fleet.access_code + "\n", capture_output=True, text=True, check=False)


def apply_edit(fleet, src, host, *edits):
    """Puts src with the edits (corvane-cli commands on the copy) on host, identity codes too."""
    edited = fleet.path("edited-" + host)
    shutil.copytree(src, edited)
    for edit in edits:
        subprocess.run([fleet.cli] + [a.replace("SRC", edited) for a in edit], check=True, capture_output=True)
    done = cli(fleet, "apply", edited, "--include-identity", "--backup", fleet.path("before-" + host), host=host)
    if done.returncode != 0:
        raise SystemExit("apply to %s failed: %s" % (host, done.stderr))


class Cells(HTMLParser):
    """The report table's cells (host, document) -> text, and the tags the page holds."""

    def __init__(self):
        super().__init__()
        self.cells, self.tags, self.values, self._cell, self._value = {}, set(), [], None, None

    def handle_starttag(self, tag, attrs):
        self.tags.add(tag)
        attrs = dict(attrs)
        if tag == "td" and "data-host" in attrs:
            self._cell = (attrs["data-host"], attrs["data-document"])
            self.cells[self._cell] = ""
        elif tag == "td" and attrs.get("class") == "value":
            self._value = ""

    def handle_endtag(self, tag):
        if tag == "td":
            if self._value is not None:
                self.values.append(self._value)
            self._cell = self._value = None

    def handle_data(self, data):
        if self._cell:
            self.cells[self._cell] += data
        if self._value is not None:
            self._value += data


def expected_cells():
    cells = {}
    for doc in DOCUMENTS:
        cells[("pellion1", doc)] = "equal"
        cells[("pellion2", doc)] = "differs (2)" if doc == "config" else "equal"
        cells[("pellion3", doc)] = "differs (1)" if doc == "equations" else "equal"
        cells[("pellion4", doc)] = "failed"
    return cells


def browser(page, keep):
    """Chromium's screenshot (into keep) and rendered DOM of the page; None when chromium is missing."""
    chromium = shutil.which("chromium") or ("/usr/bin/chromium" if os.path.exists("/usr/bin/chromium") else None)
    if not chromium:
        print("skipped: chromium is not installed, the page was not looked at in a browser")
        return None
    profile = tempfile.mkdtemp(prefix="chromium-")
    common = [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
              "--disable-background-networking", "--disable-component-update", "--disable-sync",
              "--user-data-dir=" + profile, "--window-size=1200,900"]
    try:
        os.makedirs(keep, exist_ok=True)
        shot = os.path.join(keep, "drift.png")
        subprocess.run(common + ["--screenshot=" + shot, "file://" + page], capture_output=True, timeout=120, check=True)
        dom = subprocess.run(common + ["--dump-dom", "file://" + page], capture_output=True, text=True, timeout=120,
                             check=True)
        print("screenshot: " + shot)
        return shot, dom.stdout
    finally:
        shutil.rmtree(profile, ignore_errors=True)


def main():
    fleet = Fleet(4)
    output = os.environ.get("OUTPUT_DIR")
    keep = os.path.join(os.path.dirname(os.path.dirname(output)), "drift") if output else fleet.path("browser")
    try:
        src = fleet.path("approved")
        taken = cli(fleet, "snapshot", fleet.path("link.mlb"), src, "--create", host="pellion1")
        if taken.returncode not in (0, 3):
            raise SystemExit("snapshot failed: " + taken.stderr)
        apply_edit(fleet, src, "pellion2", ["set", "SRC/config.mlb", "1", "101", "1"],
                   ["set", "SRC/config.mlb", "5", "112", MARKUP])
        # A Position ID of its own is no drift.
        apply_edit(fleet, src, "pellion3", ["equations", "add", "SRC/equations.eqb", "TIMER2", "45"],
                   ["set", "SRC/config.mlb", "5", "121", "P3"])
        fleet.stop("pellion4")
        fleet.clear_logs()

        dest = fleet.path("report")
        run = fleet.playbook(PLAYBOOK, {"pellion_drift_src": src, "pellion_drift_dest": dest})
        # The report's task runs on the first host and is its one change.
        expect(run.rc != 0 and run.host("pellion4", "failed") == 1
               and all(run.host(h, "failed") == 0 for h in ("pellion1", "pellion2", "pellion3"))
               and [run.host(h, "changed") for h in ("pellion1", "pellion2", "pellion3")] == [1, 0, 0],
               "the down controller fails in the recap; the others neither fail nor change", run)
        expect(not any(fleet.writes(h) for h in ("pellion1", "pellion2", "pellion3")),
               "nothing was written to a controller")

        with open(os.path.join(dest, "drift.json")) as f:
            report = json.load(f)
        cells = {}
        for host, entry in report["hosts"].items():
            for doc, cell in entry["cells"].items():
                cells[(host, doc)] = "differs (%d)" % cell["count"] if cell["state"] == "differs" else cell["state"]
        want = expected_cells()
        expect(cells == want, "drift.json: equal, differs (N) and failed cells right: %s"
               % sorted((k, v, want.get(k)) for k, v in cells.items() if want.get(k) != v))
        expect(report["summary"] == {"equal": 1, "differs": 2, "failed": 1}, "drift.json: the summary")
        expect(bool(report["hosts"]["pellion4"].get("reason")), "drift.json: the down controller's reason")
        values = {(d["description"], d["a"], d["b"]) for d in report["hosts"]["pellion2"]["differences"]}
        expect(("112 Flow Rate Descriptor", "", MARKUP) in values, "drift.json: the text code exactly: %s" % values)
        identity = [(d["code"], d["b"]) for d in report["hosts"]["pellion3"]["identity_differences"]]
        expect(identity == [(121, "P3")], "drift.json: the identity code apart, not counted: %s" % identity)

        page = os.path.join(dest, "drift.html")
        with open(page, encoding="utf-8") as f:
            html = f.read()
        expect(not any(s in html for s in ("http://", "https://", "<script", "src=", "@import")),
               "the page holds no external resource and no script")
        seen = browser(page, keep)
        if seen:
            shot, dom = seen
            rendered = Cells()
            rendered.feed(dom)
            expect(rendered.cells == want, "the browser shows every cell right: %s"
                   % sorted((k, v, want.get(k)) for k, v in rendered.cells.items() if want.get(k) != v))
            expect(MARKUP in rendered.values and "b" not in rendered.tags,
                   "the browser shows the text %s as text, not as markup" % MARKUP)
            expect(os.path.getsize(shot) > 10000, "a screenshot was taken")
    finally:
        fleet.close()
    return finish()


if __name__ == "__main__":
    sys.exit(main())
