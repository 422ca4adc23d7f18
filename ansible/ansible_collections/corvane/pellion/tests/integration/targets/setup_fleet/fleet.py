"""A fleet of simulated controllers for the collection's integration targets.

Starts pellion-sim processes on loopback ports, writes an inventory for them,
runs playbooks and reads their recap. corvane-cli and pellion-sim are found on
PATH; the work folder is under $OUTPUT_DIR when ansible-test gives one.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile

ACCESS_CODE = "4711"
HERE = os.path.dirname(os.path.abspath(__file__))


def program(name):
    path = shutil.which(name)
    if not path:
        raise SystemExit("%s is not on PATH" % name)
    return path


def collections_path():
    """The folder holding ansible_collections/, as ansible-test set it or from this file's place."""
    if os.environ.get("ANSIBLE_COLLECTIONS_PATH"):
        return os.environ["ANSIBLE_COLLECTIONS_PATH"]
    here = HERE
    while os.path.basename(here) != "ansible_collections":
        parent = os.path.dirname(here)
        if parent == here:
            raise SystemExit("cannot find the ansible_collections folder above " + HERE)
        here = parent
    return os.path.dirname(here)


def shipped_playbooks():
    """The folder of the playbooks shipped beside ansible_collections/ in the sources."""
    return os.path.join(os.path.realpath(collections_path()), "fleet")


class Fleet:
    """Simulators by inventory host name, each with its TCP and FTP port."""

    def __init__(self, count=0, prefix="pellion", access_code=ACCESS_CODE, timeout=2, extra=()):
        self.sim, self.cli = program("pellion-sim"), program("corvane-cli")
        base = os.environ.get("OUTPUT_DIR") or None
        self.work = tempfile.mkdtemp(prefix="fleet-", dir=base)
        self.access_code, self.timeout = access_code, timeout
        self.procs, self.ports = {}, {}
        for n in range(1, count + 1):
            self.start("%s%d" % (prefix, n), extra)

    def start(self, host, extra=()):
        """Starts (or restarts) host's simulator; its files stay in WORK/HOST-ftp, its log in WORK/HOST.log."""
        root = os.path.join(self.work, host + "-ftp")
        proc = subprocess.Popen([self.sim, "--tcp", "0", "--ftp-root", root, "--access-code", self.access_code,
                                 "--log", self.log_path(host), "--exit-with-parent"] + list(extra),
                                stdout=subprocess.PIPE, text=True)
        tcp = proc.stdout.readline().strip()
        ftp = proc.stdout.readline().strip()
        if not tcp.startswith("listening tcp") or not ftp.startswith("listening ftp"):
            raise SystemExit("pellion-sim did not start: %r %r" % (tcp, ftp))
        self.procs[host] = proc
        self.ports[host] = (int(tcp.rsplit(":", 1)[1]), int(ftp.rsplit(":", 1)[1]))

    def stop(self, host):
        """Stops host's simulator; it stays in the inventory as a controller that does not answer."""
        proc = self.procs.pop(host, None)
        if proc:
            proc.terminate()
            proc.wait()

    def restart(self, host, extra=()):
        self.stop(host)
        self.start(host, extra)

    def close(self, keep=False):
        for host in list(self.procs):
            self.stop(host)
        if keep or failures:
            print("work folder: " + self.work)
        else:
            shutil.rmtree(self.work, ignore_errors=True)

    def path(self, *names):
        return os.path.join(self.work, *names)

    def log_path(self, host):
        return self.path(host + ".log")

    def log(self, host):
        with open(self.log_path(host)) as f:
            return f.read().splitlines()

    def writes(self, host):
        """The simulator's log lines of writes: codes (PC, XC) and FTP uploads (STOR)."""
        return [line for line in self.log(host) if line.startswith(("PC", "XC")) or "STOR" in line]

    def clear_logs(self):
        for host in self.ports:
            open(self.log_path(host), "w").close()

    def hosts(self):
        return sorted(self.ports)

    def inventory(self, hostvars=None, groupvars=None, name="inventory.json"):
        """An inventory of every host (group "pellion"): ansible_host and the simulator's ports
        as pellion_port and pellion_ftp_port, the access code and the reply timeout as group
        vars. hostvars (host -> dict) and groupvars add or replace (None removes a var)."""
        hosts = {}
        for h, (tcp, ftp) in sorted(self.ports.items()):
            v = {"ansible_host": "127.0.0.1", "pellion_port": tcp, "pellion_ftp_port": ftp}
            v.update((hostvars or {}).get(h, {}))
            hosts[h] = {k: x for k, x in v.items() if x is not None}
        gvars = {"ansible_connection": "local", "ansible_python_interpreter": sys.executable,
                 "pellion_access_code": self.access_code, "pellion_timeout": self.timeout}
        gvars.update(groupvars or {})
        gvars = {k: x for k, x in gvars.items() if x is not None}
        path = self.path(name)
        with open(path, "w") as f:
            json.dump({"pellion": {"hosts": hosts, "vars": gvars}}, f, indent=1)
        return path

    def environment(self):
        env = dict(os.environ)
        env.update(ANSIBLE_COLLECTIONS_PATH=collections_path(), ANSIBLE_LOCAL_TEMP=self.path("tmp"),
                   ANSIBLE_RETRY_FILES_ENABLED="False", ANSIBLE_NOCOLOR="1", ANSIBLE_FORCE_COLOR="0",
                   ANSIBLE_HOST_PATTERN_MISMATCH="warning",
                   PATH=os.path.dirname(self.cli) + os.pathsep + env.get("PATH", ""))
        for name in ("ANSIBLE_INVENTORY", "ANSIBLE_LIBRARY", "ANSIBLE_PYTHON_INTERPRETER", "ANSIBLE_CONFIG",
                     "ANSIBLE_CALLBACKS_ENABLED"):
            env.pop(name, None)
        return env

    def playbook_command(self, playbook, extra_vars=None, forks=5, inventory=None, options=()):
        command = ["ansible-playbook", "-i", inventory or self.inventory(), "-f", str(forks)]
        if extra_vars:
            command += ["-e", json.dumps(extra_vars)]
        return command + [playbook] + list(options)

    def playbook(self, playbook, extra_vars=None, options=(), forks=5, inventory=None, timeout=600, env=None):
        """Runs a playbook (a path, or a collection playbook's name); returns a Run."""
        command = self.playbook_command(playbook, extra_vars, forks, inventory, options)
        environment = self.environment()
        environment.update(env or {})
        result = subprocess.run(command, env=environment, capture_output=True, text=True, timeout=timeout,
                                check=False)
        return Run(command, result)

    def playbook_results(self, playbook, extra_vars=None, inventory=None, options=()):
        """A playbook run with the result of each host's last task kept (the callback
        plugin beside this file): (Run, {host: result})."""
        results = self.path("results.json")
        if os.path.exists(results):
            os.remove(results)
        run = self.playbook(playbook, extra_vars, options, inventory=inventory,
                            env=dict(PELLION_RESULTS=results, ANSIBLE_CALLBACK_PLUGINS=os.path.join(HERE, "callback_plugins")))
        out = {}
        if os.path.exists(results):
            with open(results) as f:
                for entry in json.load(f):
                    out[entry["host"]] = entry["result"]
        return run, out

    def host_files(self, folder):
        """{host: the JSON of FOLDER/HOST.json} for the hosts whose task wrote one."""
        out = {}
        for h in self.hosts():
            path = os.path.join(folder, h + ".json")
            if os.path.exists(path):
                with open(path) as f:
                    out[h] = json.load(f)
        return out


class Run:
    """One ansible-playbook run: its exit code, output and the recap per host."""

    def __init__(self, command, result):
        self.command, self.rc, self.out, self.err = command, result.returncode, result.stdout, result.stderr
        self.stats = {}
        for line in self.out.split("PLAY RECAP", 1)[-1].splitlines():
            if ":" in line and "ok=" in line:
                host, counts = line.split(":", 1)
                self.stats[host.strip()] = {k: int(v) for k, v in (c.split("=") for c in counts.split())}
        if not self.stats:
            print("no recap from %s (exit %d):\n%s\n%s" % (" ".join(command), self.rc, self.out, self.err))

    def count(self, key):
        return sum(1 for s in self.stats.values() if s.get(key))

    def host(self, name, key):
        return self.stats.get(name, {}).get(key, 0)

    def dump(self):
        print("--- %s (exit %d)\n%s\n%s" % (" ".join(self.command), self.rc, self.out, self.err))


failures = []


def expect(condition, what, run=None):
    """Records one check; a failed check prints the run it was about."""
    print(("ok      " if condition else "FAILED  ") + what, flush=True)
    if not condition:
        failures.append(what)
        if run is not None:
            run.dump()
    return condition


def finish():
    """The exit code of a target: 1 when any check failed."""
    if failures:
        print("%d check(s) failed:\n  %s" % (len(failures), "\n  ".join(failures)))
        return 1
    return 0
