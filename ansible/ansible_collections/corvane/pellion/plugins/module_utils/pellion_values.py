# -*- coding: utf-8 -*-
# Copyright: Corvane developers
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)
"""Program code values for the values and facts modules: data files built in a
scratch folder with corvane-cli, the controller's codes read without writing,
and the deadline shared by the commands of one run."""

from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

import json
import os
import shutil
import tempfile
import time

from ansible_collections.corvane.pellion.plugins.module_utils.corvane_cli import EXIT_OK, EXIT_EXCEPTIONS


class Scratch(object):
    """A private folder for one run's files, removed when the run ends."""

    def __init__(self):
        self.path = tempfile.mkdtemp(prefix='corvane-values-')

    def file(self, name):
        return os.path.join(self.path, name)

    def close(self):
        shutil.rmtree(self.path, ignore_errors=True)


class Deadline(object):
    """The module's deadline spread over its commands: each controller command gets
    what is left of it, none starts once it has passed."""

    def __init__(self, module):
        self.module = module
        self.total = module.params.get('deadline')
        self.start = time.time()

    def before_contact(self, what):
        if self.total is None:
            return
        left = self.total - (time.time() - self.start)
        if left <= 0:
            self.module.fail_json(msg='the deadline of %s s passed before %s; nothing more was sent'
                                  % (self.total, what))
        self.module.params['deadline'] = round(left, 3)


def records_text(records):
    """An import document: one record a line, so that the line corvane-cli names
    in an error is the record's index + 2."""
    return '[\n' + ',\n'.join(json.dumps(r, sort_keys=True) for r in records) + '\n]\n'


def offline(cli, args, allowed=(EXIT_OK,)):
    """A corvane-cli command on files only; returns (rc, stdout, stderr)."""
    rc, out, err = cli.run(args, with_link=False)
    if rc not in allowed:
        cli.fail(rc, err, args)
    return rc, out, err


def new_file(cli, path):
    offline(cli, ['new', path, '--force'])
    return path


def import_records(cli, path, records, scratch, name='records.json'):
    """Imports records into path; returns (True, '') or (False, the CLI's message)."""
    text = scratch.file(name)
    with open(text, 'w') as f:
        f.write(records_text(records))
    rc, dummy, err = cli.run(['import', path, text], with_link=False)
    if rc == EXIT_OK:
        return True, ''
    return False, ' '.join(line for line in err.splitlines() if line.strip())


def export_records(cli, path):
    dummy, out, dummy2 = offline(cli, ['export', path])
    return json.loads(out)['values']


def listed(cli, path, directory=None):
    args = ['list', path, '--json']
    if directory is not None:
        args += ['--dir', str(directory)]
    rc, out, err = cli.run(args, with_link=False)
    return rc, (json.loads(out)['codes'] if rc == EXIT_OK else err)


def compare_files(cli, a, b, include_read_only=False):
    """corvane-cli compare of two data files, offline: the differences, A's side
    being the one apply would write."""
    args = ['compare', a, b, '--json']
    if include_read_only:
        args.append('--include-read-only')
    rc, out, err = offline(cli, args, allowed=(0, 1))
    return json.loads(out)['differences']


def read_controller(cli, scratch, deadline, name='controller'):
    """Every code's value and level, read as a snapshot reads them: nothing is
    written to the controller (read and contact write back a probe code).
    Returns (path of the data file, the codes the controller did not give)."""
    folder = scratch.file(name)
    deadline.before_contact('the controller was read')
    args = ['snapshot'] + cli.data_file_args(scratch.path) + [folder, '--only', 'config']
    rc, result, err = cli.run_json(args, allowed=(EXIT_OK, EXIT_EXCEPTIONS))
    return os.path.join(folder, 'config.mlb'), (result or {}).get('exceptions', [])


def source_config(module, src):
    """The data file of src: a snapshot folder's config.mlb (edited since the
    snapshot or not, as apply takes it) or a data file itself."""
    path = os.path.join(src, 'config.mlb') if os.path.isdir(src) else src
    if not os.path.isfile(path):
        module.fail_json(msg='%s does not exist' % path if path == src else
                         '%s holds no config.mlb: not a snapshot of the codes' % src)
    return path
