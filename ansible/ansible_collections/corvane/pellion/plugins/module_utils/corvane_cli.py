# -*- coding: utf-8 -*-
# Copyright: Corvane developers
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)
"""Running corvane-cli for the modules: the link options, the access code on a
pipe or in a file, the JSON a command prints, private folders and scratch space."""

from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

import ctypes
import ctypes.util
import errno
import json
import os
import shutil
import signal
import subprocess
import tempfile
import time

from ansible_collections.corvane.pellion.plugins.module_utils.parts import (
    file_part_names, list_parts, part_names, unknown_parts)

# The exit codes of corvane-cli.
EXIT_OK = 0
EXIT_FAILED = 1
EXIT_USAGE = 2
EXIT_EXCEPTIONS = 3

# A folder beside the backups for work in progress; git ignores what it holds.
SCRATCH_FOLDER = '.corvane-scratch'

# How long a corvane-cli stopped by SIGTERM may take to finish cleanly (put an
# upload back, log off) before it is killed.
STOP_GRACE = 30

NO_CODE = ('the controller\'s access code is needed (a controller file is read or written): '
           'give access_code or access_code_file')

_PR_SET_PDEATHSIG = 1


def link_argument_spec():
    """The options every module takes (see the link doc fragment)."""
    return dict(
        host=dict(type='str'),
        port=dict(type='int', default=7734),
        ftp_port=dict(type='int', default=21),
        access_code=dict(type='str', no_log=True),
        access_code_file=dict(type='path'),
        data_file=dict(type='path'),
        timeout=dict(type='int', default=5),
        deadline=dict(type='float'),
        corvane_cli=dict(type='path'),
    )


def _child_setup():
    """In the child before corvane-cli starts: die with the module (a kill -9 of
    the module must not leave corvane-cli writing on its own)."""
    try:
        libc = ctypes.CDLL(ctypes.util.find_library('c') or 'libc.so.6', use_errno=True)
        libc.prctl(_PR_SET_PDEATHSIG, signal.SIGTERM, 0, 0, 0)
    except (OSError, AttributeError):
        pass


class CorvaneCli(object):
    """corvane-cli with the module's link options.

    corvane-cli runs in a session of its own, without a controlling terminal, so
    that it can never stop to ask for the access code. A SIGTERM, SIGINT or
    SIGHUP of the module stops a running corvane-cli cleanly and fails the module;
    the module's finally blocks still run."""

    def __init__(self, module):
        self.module = module
        params = module.params
        self.program = params['corvane_cli'] or module.get_bin_path('corvane-cli', required=True)
        self.started = time.time()
        self.process = None
        self._parts = None
        if params.get('access_code') is not None and params.get('access_code_file'):
            module.fail_json(msg='give access_code or access_code_file, not both')
        code_file = params.get('access_code_file')
        if code_file and not os.access(code_file, os.R_OK):
            module.fail_json(msg='access_code_file %s cannot be read' % code_file)
        for name in ('SIGTERM', 'SIGINT', 'SIGHUP'):
            signal.signal(getattr(signal, name), self._on_signal)

    def _on_signal(self, signum, frame):
        for name in ('SIGTERM', 'SIGINT', 'SIGHUP'):
            signal.signal(getattr(signal, name), signal.SIG_IGN)
        self.stop_process()
        self.module.fail_json(msg='stopped by %s' % signal.Signals(signum).name)

    def stop_process(self):
        """Stops a running corvane-cli as Ctrl+C does, and waits for it."""
        process, self.process = self.process, None
        if process is None or process.poll() is not None:
            return
        try:
            process.send_signal(signal.SIGTERM)
            process.wait(STOP_GRACE)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        except OSError:
            pass

    def has_access_code(self):
        params = self.module.params
        return params.get('access_code') is not None or bool(params.get('access_code_file'))

    def parts(self):
        """The parts of a snapshot as corvane-cli lists them (module_utils/parts.py), asked once."""
        if self._parts is None:
            try:
                self._parts = list_parts(self.program)
            except (OSError, ValueError, KeyError, TypeError, subprocess.SubprocessError) as e:
                self.module.fail_json(msg='corvane-cli did not list the parts of a snapshot: %s' % e)
        return self._parts

    def check_only(self, only):
        """Fails, as a choice does, when `only` names a part corvane-cli does not list."""
        problem = unknown_parts(self.parts(), only)
        if problem:
            self.module.fail_json(msg=problem)

    def require_access_code(self, parts=None):
        """Fails before anything is sent when `parts` (default: all) hold a
        controller file and no access code was given."""
        wanted = set(parts or part_names(self.parts()))
        if wanted & set(file_part_names(self.parts())) and not self.has_access_code():
            self.module.fail_json(msg=NO_CODE)

    def remaining(self):
        """Seconds left of the deadline (None when there is none); the deadline
        counts from the module's start."""
        deadline = self.module.params.get('deadline')
        if deadline is None:
            return None
        return deadline - (time.time() - self.started)

    def link_args(self):
        params = self.module.params
        args = ['--timeout', str(params['timeout'] * 1000), '--ftp-port', str(params['ftp_port'])]
        remaining = self.remaining()
        if remaining is not None:
            if remaining <= 0:
                self.module.fail_json(msg='the deadline of %g s passed before corvane-cli started' % params['deadline'])
            args += ['--deadline', '%.3f' % remaining]
        if params['host']:
            args += ['--tcp', '%s:%d' % (params['host'], params['port'])]
        if params.get('access_code_file'):
            args += ['--access-code-file', params['access_code_file']]
        elif params['access_code'] is not None:
            # The first line of standard input: the code travels on a pipe and
            # is never seen in a process list.
            args += ['--access-code-file', '/dev/stdin']
        return args

    def run(self, args, with_link=True, umask=None):
        """Runs one command; returns (exit code, stdout, stderr)."""
        command = [self.program] + list(args)
        code = None
        if with_link:
            command += self.link_args()
            code = self.module.params['access_code'] if not self.module.params.get('access_code_file') else None
        data = (code + '\n').encode('utf-8') if code is not None else b''
        env = dict(os.environ, LC_ALL='C.UTF-8')

        def setup():
            _child_setup()
            if umask is not None:
                os.umask(umask)

        # Past the deadline corvane-cli stops by itself; should it not, it is stopped.
        remaining = self.remaining() if with_link else None
        wait = None if remaining is None else remaining + 10
        try:
            process = self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                                      stderr=subprocess.PIPE, env=env, start_new_session=True,
                                                      close_fds=True, preexec_fn=setup)
        except OSError as e:
            self.module.fail_json(msg='cannot run %s: %s' % (self.program, e))
        try:
            out, err = process.communicate(data, timeout=wait)
        except subprocess.TimeoutExpired:
            self.stop_process()
            self.module.fail_json(msg='corvane-cli %s outlasted its deadline and was stopped' % args[0])
        finally:
            self.stop_process()
        return process.returncode, out.decode('utf-8', 'replace'), err.decode('utf-8', 'replace')

    def run_json(self, args, allowed=(EXIT_OK,), with_link=True):
        """Runs a command with --json; fails the module unless its exit code is
        one of `allowed`. Returns (exit code, parsed JSON or None, stderr)."""
        rc, out, err = self.run(list(args) + ['--json'], with_link=with_link)
        if rc not in allowed:
            self.fail(rc, err, args)
        return rc, self.parse(out, err, rc), err

    def parse(self, out, err, rc):
        """The JSON corvane-cli printed, or None when it printed none."""
        try:
            return json.loads(out) if out.strip() else None
        except ValueError as e:
            self.module.fail_json(msg='corvane-cli printed no JSON: %s' % e, stdout=out, stderr=err, rc=rc)

    def fail(self, rc, err, args, **result):
        lines = self.words(messages(err))
        self.module.fail_json(msg=' '.join(lines) if lines else 'corvane-cli %s exited %d' % (args[0], rc),
                              rc=rc, stderr=err, command=args[0], messages=lines, **result)

    def words(self, lines):
        """corvane-cli's lines with its own options replaced by the module's."""
        out = []
        for line in lines:
            if 'no terminal to read the access code' in line:
                line = NO_CODE
            elif line.startswith('cannot read the access code from'):
                line = 'cannot read the access code from access_code_file %s' % self.module.params.get(
                    'access_code_file')
            elif 'the deadline of' in line and 'passed' in line:
                line = line.replace('corvane-cli: ', '') + ' (the deadline option)'
            out.append(line)
        return out

    def data_file_args(self, scratch):
        """The data file a snapshot starts from: the module's, else a new one."""
        data_file = self.module.params['data_file']
        if data_file:
            return [data_file]
        return [os.path.join(scratch, 'link.mlb'), '--create']


def make_folder(path, mode=None):
    """Creates a folder and its parents; one that another run made at the same time is fine.
    With `mode`, the folders it creates get it."""
    try:
        if mode is None:
            os.makedirs(path)
        else:
            os.makedirs(path, mode)
            os.chmod(path, mode)
    except OSError:
        if not os.path.isdir(path):
            raise


def make_private(path):
    """Folders 0700 and files 0600 under path (a backup holds the cards' PINs)."""
    if os.path.isdir(path) and not os.path.islink(path):
        os.chmod(path, 0o700)
        for root, dirs, files in os.walk(path):
            for name in dirs:
                os.chmod(os.path.join(root, name), 0o700)
            for name in files:
                full = os.path.join(root, name)
                if not os.path.islink(full):
                    os.chmod(full, 0o600)
    elif os.path.isfile(path):
        os.chmod(path, 0o600)


def _alive(pid):
    try:
        os.kill(pid, 0)
    except OSError as e:
        return e.errno == errno.EPERM
    return True


def scratch_folder(parent):
    """A new private folder in PARENT/.corvane-scratch for one run's work; that
    folder ignores itself for git (a .gitignore of "*"). Folders of runs that
    are gone (killed before they could clean up) are removed first."""
    root = os.path.join(parent, SCRATCH_FOLDER)
    make_folder(root, 0o700)
    ignore = os.path.join(root, '.gitignore')
    if not os.path.exists(ignore):
        with open(ignore, 'w') as f:
            f.write('*\n')
    for name in os.listdir(root):
        pid = name.split('-', 1)[0]
        if pid.isdigit() and int(pid) != os.getpid() and not _alive(int(pid)):
            shutil.rmtree(os.path.join(root, name), ignore_errors=True)
    return tempfile.mkdtemp(prefix='%d-' % os.getpid(), dir=root)


def diff_of(differences, before='b', after='a', before_name='controller', after_name='src'):
    """Ansible's diff form, one block per document, from compare's differences:
    side `before` (a or b) as before, side `after` as after."""
    blocks = {}
    for d in differences:
        document = d['document']
        if document == 'config':
            name = '%s %s %s' % (d['directory'], d['description'], d['field'])
        else:
            name = '%s %s' % (d['controllerFile'], d['key'])
        block = blocks.setdefault(document, ([], []))
        block[0].append('%s: %s\n' % (name, d[before]))
        block[1].append('%s: %s\n' % (name, d[after]))
    return [dict(before_header='%s: %s' % (before_name, document), after_header='%s: %s' % (after_name, document),
                 before=''.join(b), after=''.join(a))
            for document, (b, a) in sorted(blocks.items())]


def messages(stderr):
    """The lines corvane-cli said to people, for the module's warnings."""
    return [line for line in stderr.splitlines() if line.strip()]
