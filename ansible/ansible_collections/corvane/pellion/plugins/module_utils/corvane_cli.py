# -*- coding: utf-8 -*-
# Copyright: Corvane developers
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)
"""Running corvane-cli for the modules: the link options, the access code on a
pipe, and the JSON a command prints."""

from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

import json
import os

# The exit codes of corvane-cli.
EXIT_OK = 0
EXIT_FAILED = 1
EXIT_USAGE = 2
EXIT_EXCEPTIONS = 3


def link_argument_spec():
    """The options every module takes (see the link doc fragment)."""
    return dict(
        host=dict(type='str'),
        port=dict(type='int', default=7734),
        ftp_port=dict(type='int', default=21),
        access_code=dict(type='str', no_log=True),
        data_file=dict(type='path'),
        timeout=dict(type='int', default=5),
        deadline=dict(type='float'),
        corvane_cli=dict(type='path'),
    )


class CorvaneCli(object):
    """corvane-cli with the module's link options."""

    def __init__(self, module):
        self.module = module
        params = module.params
        self.program = params['corvane_cli'] or module.get_bin_path('corvane-cli', required=True)

    def link_args(self):
        params = self.module.params
        args = ['--timeout', str(params['timeout'] * 1000), '--ftp-port', str(params['ftp_port'])]
        if params['deadline'] is not None:
            args += ['--deadline', str(params['deadline'])]
        if params['host']:
            args += ['--tcp', '%s:%d' % (params['host'], params['port'])]
        if params['access_code'] is not None:
            # The first line of standard input: the code travels on the pipe
            # run_command writes it to, and is never seen in a process list.
            args += ['--access-code-file', '/dev/stdin']
        return args

    def run(self, args, with_link=True):
        """Runs one command; returns (exit code, stdout, stderr)."""
        command = [self.program] + list(args)
        if with_link:
            command += self.link_args()
        code = self.module.params['access_code'] if with_link else None
        rc, out, err = self.module.run_command(command, data=code, binary_data=False)
        return rc, out, err

    def run_json(self, args, allowed=(EXIT_OK,), with_link=True):
        """Runs a command with --json; fails the module unless its exit code is
        one of `allowed`. Returns (exit code, parsed JSON or None, stderr)."""
        rc, out, err = self.run(list(args) + ['--json'], with_link=with_link)
        if rc not in allowed:
            self.fail(rc, err, args)
        try:
            return rc, (json.loads(out) if out.strip() else None), err
        except ValueError as e:
            self.module.fail_json(msg='corvane-cli printed no JSON: %s' % e, stdout=out, stderr=err, rc=rc)

    def fail(self, rc, err, args):
        lines = [line for line in err.splitlines() if line.strip()]
        self.module.fail_json(msg=' '.join(lines) if lines else 'corvane-cli %s exited %d' % (args[0], rc),
                              rc=rc, stderr=err, command=args[0])

    def data_file_args(self, scratch):
        """The data file a snapshot starts from: the module's, else a new one."""
        data_file = self.module.params['data_file']
        if data_file:
            return [data_file]
        return [os.path.join(scratch, 'link.mlb'), '--create']


def make_folder(path):
    """Creates a folder and its parents; one that another run made at the same time is fine."""
    try:
        os.makedirs(path)
    except OSError:
        if not os.path.isdir(path):
            raise


def messages(stderr):
    """The lines corvane-cli said to people, for the module's warnings."""
    return [line for line in stderr.splitlines() if line.strip()]
