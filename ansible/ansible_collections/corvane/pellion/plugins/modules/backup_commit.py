#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: Corvane developers
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

DOCUMENTATION = r'''
---
module: backup_commit
short_description: Commit the snapshots of a backup run into a git repository, one commit per controller
version_added: "1.1.0"
description:
  - Takes the results of M(corvane.pellion.snapshot) for every host of a run and commits each
    host's snapshot folder in I(repo) on its own, when it changed since the last commit. The message
    names the controller and the codes and controller files that changed.
  - Commits every host whose snapshot succeeded, also when others failed; the failed hosts, with
    the reason, go into a report file (I(report)) that is replaced and committed last on every run.
  - Creates the repository with C(git init) when it is missing, and keeps it set up so that
    C(git diff) and C(git log -p) show controller files as text (a C(.gitattributes) with
    C(diff=corvane) for C(*.mlb), C(*.eqb), C(*.rpb), C(*.dpb), C(*.lgb), C(*.CFG) and C(cards.txt),
    and C(diff.corvane.textconv) set to C(corvane-cli textconv)), and that scratch folders of
    snapshots are never added.
  - The repository is private to its owner, with folders 0700 and files 0600 (C(cards.txt) holds card PINs).
  - The commit author is the user's git identity (C(user.name), C(user.email)), else C(USER <USER@HOSTNAME>).
  - Run it once per run, on the control node (C(run_once), C(delegate_to=localhost)); two runs on one
    repository wait for each other.
options:
  repo:
    description:
      - The git repository; the snapshot folders are inside it (C(dest) of each snapshot).
    type: path
    required: true
  results:
    description:
      - The registered result of M(corvane.pellion.snapshot) per inventory host. A result that failed
        makes its host a failed one, its C(msg) the reason; a skipped one is left out.
    type: dict
    required: true
  failed:
    description:
      - Hosts that failed in the run although their result is not a failed one, or that have none
        (they failed before their snapshot was taken).
    type: list
    elements: str
    default: []
  report:
    description:
      - The report file of the run, relative to I(repo), in JSON.
    type: str
    default: last-run.json
  corvane_cli:
    description:
      - The corvane-cli program that C(git diff) runs as the textconv driver; by default the one found on PATH.
    type: path
attributes:
  check_mode:
    support: full
    description: Tells which hosts would be committed (those whose snapshot reports a change) and touches nothing.
notes:
  - Commits only the hosts' snapshot folders, the repository set-up files and the report; other changes
    in the working tree are left alone.
  - With C(serial), each batch is a run of its own and its report replaces the last batch's.
requirements:
  - git on the control node
author:
  - Corvane developers (@corvane)
'''

EXAMPLES = r'''
- name: Snapshot each controller into the repository
  corvane.pellion.snapshot:
    host: "{{ ansible_host }}"
    access_code: "{{ pellion_access_code }}"
    dest: "/srv/pellion/backups/{{ inventory_hostname }}"
  register: snap
  ignore_errors: true

- name: Commit each controller whose snapshot changed
  corvane.pellion.backup_commit:
    repo: /srv/pellion/backups
    results: "{{ dict(ansible_play_hosts | zip(ansible_play_hosts | map('extract', hostvars, 'snap'))) }}"
    failed: "{{ ansible_play_hosts_all | difference(ansible_play_hosts) }}"
  run_once: true
  delegate_to: localhost
'''

RETURN = r'''
commits:
  description: The commits made for controllers, in order.
  returned: always
  type: list
  elements: dict
  contains:
    host:
      description: The inventory host.
      type: str
    commit:
      description: The commit's hash (absent in check mode).
      type: str
    subject:
      description: The first line of its message.
      type: str
  sample: [{"host": "pump7", "commit": "9f3c2e1...", "subject": "pump7: 101 Pulse Output Function, EQUATION.CFG"}]
unchanged:
  description: The hosts whose snapshot succeeded and had nothing to commit.
  returned: always
  type: list
  elements: str
failed_hosts:
  description: The failed hosts and why.
  returned: always
  type: dict
  sample: {"pump8": "Cannot connect to 10.1.4.21:7734: Connection refused"}
report:
  description: The report file.
  returned: always
  type: str
report_commit:
  description: The commit of the report (absent in check mode).
  returned: success
  type: str
'''

import datetime
import errno
import fcntl
import getpass
import json
import os
import shlex
import socket
import stat
import subprocess
import time

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.corvane.pellion.plugins.module_utils.differences import line, what_changed
from ansible_collections.corvane.pellion.plugins.module_utils.parts import diff_patterns, list_parts

# Scratch folders of snapshots: a kept one of a killed run must never be committed.
IGNORED = ['.corvane-scratch/', '.*.new-*/']
SUBJECT_NAMES = 6
LOCK_WAIT = 900


class Repository(object):
    def __init__(self, module, path):
        self.module, self.path = module, path
        self.git = module.get_bin_path('git', required=True)
        self.env = {}
        self.progress = {}

    def run(self, *args, **kwargs):
        check = kwargs.pop('check', True)
        rc, out, err = self.module.run_command([self.git, '-C', self.path] + list(args),
                                               environ_update=self.env, **kwargs)
        if check and rc != 0:
            self.module.fail_json(msg='git %s failed in %s: %s' % (args[0], self.path, err.strip() or out.strip()),
                                  rc=rc, stderr=err, **self.progress)
        return rc, out, err

    def config(self, name):
        rc, out, dummy = self.run('config', '--get', name, check=False)
        return out.strip() if rc == 0 else ''

    def has_changes(self, path):
        dummy, out, dummy = self.run('status', '--porcelain', '--untracked-files=all', '--', path)
        return bool(out.strip())

    def commit(self, paths, message):
        self.run('add', '-A', '--', *paths)
        self.run('commit', '-q', '-F', '-', '--', *paths, data=message, binary_data=True)
        return self.run('rev-parse', 'HEAD')[1].strip()


def identity(repo):
    """The author: the user's git identity, else USER <USER@HOSTNAME>."""
    name, email = repo.config('user.name'), repo.config('user.email')
    if not (name and email):
        user = getpass.getuser()
        name, email = name or user, email or '%s@%s' % (user, socket.gethostname())
    return dict(GIT_AUTHOR_NAME=name, GIT_AUTHOR_EMAIL=email, GIT_COMMITTER_NAME=name, GIT_COMMITTER_EMAIL=email)


def ensure_lines(path, lines):
    """Adds the lines a file lacks; True when it changed."""
    text = ''
    if os.path.exists(path):
        with open(path, encoding='utf-8') as f:
            text = f.read()
    have = set(text.splitlines())
    missing = [entry for entry in lines if entry not in have]
    if not missing:
        return False
    if text and not text.endswith('\n'):
        text += '\n'
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text + ''.join(entry + '\n' for entry in missing))
    return True


def make_private(top):
    """Folders 0700, files 0600 under top; .git only at its top (git keeps its own files 0600 under umask 077)."""
    for root, dirs, files in os.walk(top):
        if root == top and '.git' in dirs:
            dirs.remove('.git')
            os.chmod(os.path.join(root, '.git'), 0o700)
        for name, mode in [(d, 0o700) for d in dirs] + [(f, 0o600) for f in files] + [('', 0o700)]:
            path = os.path.join(root, name) if name else root
            st = os.lstat(path)
            if not stat.S_ISLNK(st.st_mode) and stat.S_IMODE(st.st_mode) != mode:
                os.chmod(path, mode)


def lock(module, repo_path):
    """Holds the repository for this run; another run on it waits."""
    handle = open(os.path.join(repo_path, '.git', 'corvane-backup.lock'), 'a')
    waited = 0
    while True:
        try:
            fcntl.flock(handle, fcntl.LOCK_EX | fcntl.LOCK_NB)
            return handle
        except (IOError, OSError) as e:
            if e.errno not in (errno.EAGAIN, errno.EACCES) or waited >= LOCK_WAIT:
                module.fail_json(msg='Another backup run holds %s (waited %d s)' % (repo_path, waited))
        time.sleep(1)
        waited += 1


def message(host, result):
    """The commit message of one controller's snapshot."""
    differences = result.get('differences')
    manifest = result.get('manifest') or {}
    if differences is None:
        subject = '%s: first snapshot' % host
        body = ['Firmware CRC %s, taken %s.' % (manifest.get('firmwareCrc', '?'), manifest.get('time', '?'))]
    elif differences:
        names = what_changed(differences)
        shown_names = names[:SUBJECT_NAMES]
        subject = '%s: %s' % (host, ', '.join(shown_names))
        if len(names) > len(shown_names):
            subject += ' and %d more' % (len(names) - len(shown_names))
        body = ['%d difference(s) from the last snapshot, taken %s:' % (len(differences), manifest.get('time', '?')),
                ''] + [line(d) for d in differences]
    else:
        subject = '%s: snapshot' % host
        body = ['The folder differed from the last commit, though the controller matched the snapshot there '
                '(a change the last run did not commit).']
    return '\n'.join([subject, ''] + body) + '\n'


def host_folder(repo_path, result):
    """The host's snapshot folder relative to the repository, or None when it is not inside it."""
    dest = result.get('dest')
    if not dest:
        return None
    relative = os.path.relpath(os.path.abspath(dest), repo_path)
    if relative == '.' or relative.startswith('..') or relative.split(os.sep)[0] == '.git':
        return None
    return relative


def main():
    module = AnsibleModule(
        argument_spec=dict(
            repo=dict(type='path', required=True),
            results=dict(type='dict', required=True),
            failed=dict(type='list', elements='str', default=[]),
            report=dict(type='str', default='last-run.json'),
            corvane_cli=dict(type='path'),
        ),
        supports_check_mode=True,
    )
    os.umask(0o077)
    repo_path = os.path.abspath(module.params['repo'])
    report_name = os.path.normpath(module.params['report'])
    if os.path.isabs(report_name) or report_name.startswith('..') or report_name.split(os.sep)[0] == '.git':
        module.fail_json(msg='report must be a file name inside the repository: %s' % module.params['report'])
    cli = module.params['corvane_cli'] or module.get_bin_path('corvane-cli', required=True)

    failed = {}
    snapshots = {}
    for host in sorted(module.params['results']):
        result = module.params['results'][host]
        if not isinstance(result, dict) or result.get('skipped'):
            continue
        if result.get('failed'):
            failed[host] = result.get('msg') or 'the snapshot failed'
            continue
        folder = host_folder(repo_path, result)
        if folder is None:
            failed[host] = 'its snapshot folder %s is not inside the repository %s' % (result.get('dest'), repo_path)
        else:
            snapshots[host] = (folder, result)
    for host in module.params['failed']:
        if host not in failed:
            failed[host] = 'it failed before its snapshot was taken'
            snapshots.pop(host, None)

    response = dict(commits=[], unchanged=[], failed_hosts=failed, report=os.path.join(repo_path, report_name))
    if module.check_mode:
        for host, (folder, result) in sorted(snapshots.items()):
            if result.get('changed'):
                response['commits'].append(dict(host=host, subject=message(host, result).split('\n', 1)[0]))
            else:
                response['unchanged'].append(host)
        module.exit_json(changed=bool(response['commits']), **response)

    if not os.path.isdir(repo_path):
        os.makedirs(repo_path, 0o700)
    repo = Repository(module, repo_path)
    repo.progress = response
    if not os.path.exists(os.path.join(repo_path, '.git')):
        repo.run('init', '-q')
    held = lock(module, repo_path)
    try:
        repo.env = identity(repo)
        repo.run('config', 'diff.corvane.textconv', '%s textconv' % shlex.quote(cli))
        repo.run('config', 'core.quotePath', 'false')
        setup = []
        try:
            parts = list_parts(cli)
        except (OSError, ValueError, KeyError, TypeError, subprocess.SubprocessError) as e:
            module.fail_json(msg='corvane-cli did not list the parts of a snapshot: %s' % e, **response)
        attributes = ['%s diff=corvane' % p for p in diff_patterns(parts)]
        if ensure_lines(os.path.join(repo_path, '.gitattributes'), attributes):
            setup.append('.gitattributes')
        if ensure_lines(os.path.join(repo_path, '.gitignore'), IGNORED):
            setup.append('.gitignore')
        make_private(repo_path)
        if setup:
            response['setup_commit'] = repo.commit(
                ['.gitattributes', '.gitignore'],
                'Backups: controller files diffed through corvane-cli textconv, scratch folders ignored\n')

        for host, (folder, result) in sorted(snapshots.items()):
            if not os.path.isdir(os.path.join(repo_path, folder)) or not repo.has_changes(folder):
                response['unchanged'].append(host)
                continue
            text = message(host, result)
            response['commits'].append(dict(host=host, commit=repo.commit([folder], text),
                                            subject=text.split('\n', 1)[0]))

        committed = dict((c['host'], c['commit']) for c in response['commits'])
        hosts = {}
        for host in sorted(set(snapshots) | set(failed)):
            if host in failed:
                hosts[host] = dict(status='failed', reason=failed[host])
            elif host in committed:
                hosts[host] = dict(status='committed', commit=committed[host], folder=snapshots[host][0])
            else:
                hosts[host] = dict(status='unchanged', folder=snapshots[host][0])
        now = datetime.datetime.utcnow().replace(microsecond=0).isoformat() + 'Z'
        report = dict(time=now, committed=sorted(committed), unchanged=response['unchanged'],
                      failed=sorted(failed), hosts=hosts)
        report_path = os.path.join(repo_path, report_name)
        if os.path.dirname(report_name):
            os.makedirs(os.path.dirname(report_path), 0o700, exist_ok=True)
        with open(report_path, 'w', encoding='utf-8') as f:
            json.dump(report, f, indent=1, sort_keys=True)
            f.write('\n')
        os.chmod(report_path, 0o600)
        subject = 'Backup run %s: %d committed, %d unchanged, %d failed' % (
            now, len(committed), len(response['unchanged']), len(failed))
        if failed:
            subject += ' (%s)' % ', '.join(sorted(failed))
        body = ''.join('%s: %s\n' % (host, failed[host]) for host in sorted(failed))
        response['report_commit'] = repo.commit([report_name], subject + '\n' + ('\nFailed:\n' + body if body else ''))
    finally:
        held.close()
    module.exit_json(changed=True, **response)


if __name__ == '__main__':
    main()
