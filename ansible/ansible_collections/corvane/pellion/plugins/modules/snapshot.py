#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: Corvane developers
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

DOCUMENTATION = r'''
---
module: snapshot
short_description: Back up a Pellion.net controller into a folder
version_added: "1.0.0"
description:
  - Reads the whole controller (every program code's value and security level, and its six
    controller files) into a snapshot folder with C(corvane-cli snapshot).
  - Changed only when the controller differs from the snapshot already in I(dest), which is
    then replaced, so that a nightly run keeps a history of real changes only.
  - Codes that tell the controller's state (its date and time) are not counted as changes.
  - I(dest) is replaced only by a complete snapshot. When the controller did not give some codes,
    or the read stopped, the task fails, names the codes in I(not_read), and I(dest) stays as it was.
    A controller file kept as its exact image but whose document does not build back byte for
    byte is not missing anything; that is a warning.
  - The new snapshot is taken in a C(.corvane-scratch) folder beside I(dest), which holds a
    C(.gitignore) of C(*) so that C(git add -A) never picks it up, and which is removed on every
    exit (also when the module gets SIGTERM or SIGINT); what a run killed outright leaves there is
    removed by the next run.
  - The snapshot folders are private (folders 0700, files 0600), as C(cards.txt) holds the cards' PINs.
options:
  dest:
    description:
      - The snapshot folder. Created when missing; replaced when the controller differs from it.
    type: path
    required: true
  keep_previous:
    description:
      - Keep the snapshot that was in I(dest) as C(DEST.TIME) (the time it was taken) instead of removing it.
    type: bool
    default: false
  keep_failed:
    description:
      - Keep an incomplete snapshot (the controller did not give some codes) beside I(dest) as
        C(DEST.incomplete-TIME), returned as I(failed_snapshot); by default it is removed.
    type: bool
    default: false
    version_added: "1.1.0"
  only:
    description:
      - The parts to take; by default all of them.
      - An access code is needed unless only C(config) is taken.
      - Each a part C(corvane-cli parts) lists (C(config), C(equations), C(transaction), ...).
    type: list
    elements: str
extends_documentation_fragment:
  - corvane.pellion.link
attributes:
  check_mode:
    support: full
    description: Takes the snapshot into a scratch folder to tell whether it changed, and leaves I(dest) alone.
  diff_mode:
    support: full
    description: Before (the snapshot in I(dest)) and after (the controller) per code and per file line.
author:
  - Corvane developers (@corvane)
'''

EXAMPLES = r'''
- name: Back up every controller, keeping a history of real changes
  corvane.pellion.snapshot:
    host: "{{ ansible_host }}"
    access_code_file: /etc/corvane/access-code
    dest: "/srv/pellion/backups/{{ inventory_hostname }}"
    keep_previous: true

- name: Only the program codes, over the link a data file keeps
  corvane.pellion.snapshot:
    data_file: /srv/pellion/sites/pump7.mlb
    dest: /srv/pellion/values/pump7
    only: [config]
'''

RETURN = r'''
dest:
  description: The snapshot folder.
  returned: always
  type: str
previous:
  description: Where the snapshot that was in I(dest) is kept, with I(keep_previous).
  returned: when it was replaced and kept
  type: str
manifest:
  description: The new snapshot's manifest (tool revision, time, link, firmware CRC, files with sizes and CRC-32).
  returned: success
  type: dict
differences:
  description: What differs between the snapshot in I(dest) and the controller, as C(corvane-cli compare --json) lists it.
  returned: when I(dest) held a snapshot
  type: list
  elements: dict
not_read:
  description: The codes the controller did not give, one entry each.
  returned: when the snapshot is incomplete
  type: list
  elements: dict
  version_added: "1.1.0"
  contains:
    code:
      description: The program code, when corvane-cli named one.
      type: int
    name:
      description: The code's number and description.
      type: str
    message:
      description: The line corvane-cli printed.
      type: str
  sample: [{"code": 101, "name": "101 Pulse Output Function", "message": "Unable to read 101 Pulse Output Function"}]
failed_snapshot:
  description: The incomplete snapshot kept with I(keep_failed).
  returned: when the snapshot is incomplete and I(keep_failed) is set
  type: str
  version_added: "1.1.0"
messages:
  description: Every line corvane-cli printed on stderr.
  returned: always
  type: list
  elements: str
  version_added: "1.1.0"
'''

import json
import os
import re
import shutil
import time

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.corvane.pellion.plugins.module_utils.corvane_cli import (
    CorvaneCli, EXIT_OK, EXIT_EXCEPTIONS, diff_of, link_argument_spec, make_folder, make_private,
    messages, scratch_folder)


def read_manifest(folder):
    with open(os.path.join(folder, 'manifest.json'), encoding='utf-8') as f:
        return json.load(f)


def not_read(exceptions):
    entries = []
    for line in exceptions:
        m = re.match(r'^Unable to read ((\d+) .*)$', line)
        entries.append(dict(code=int(m.group(2)) if m else None, name=m.group(1) if m else line, message=line))
    return entries


def stamp_of(folder):
    try:
        stamp = read_manifest(folder).get('time', '')
    except (OSError, ValueError):
        stamp = ''
    return stamp.replace('-', '').replace(':', '') or time.strftime('%Y%m%dT%H%M%SZ', time.gmtime())


def free_name(base):
    name, n = base, 2
    while os.path.exists(name):
        name = '%s-%d' % (base, n)
        n += 1
    return name


def main():
    argument_spec = link_argument_spec()
    argument_spec.update(
        dest=dict(type='path', required=True),
        keep_previous=dict(type='bool', default=False),
        keep_failed=dict(type='bool', default=False),
        only=dict(type='list', elements='str'),
    )
    module = AnsibleModule(argument_spec=argument_spec, supports_check_mode=True)
    cli = CorvaneCli(module)
    cli.check_only(module.params['only'])
    cli.require_access_code(module.params['only'])
    dest = os.path.abspath(module.params['dest'])
    parent = os.path.dirname(dest)
    if os.path.exists(dest) and not os.path.exists(os.path.join(dest, 'manifest.json')) and os.listdir(dest):
        module.fail_json(msg='%s is not a snapshot folder (it has no manifest.json) and is not empty' % dest)
    if not os.path.isdir(parent):
        if module.check_mode:
            module.exit_json(changed=True, dest=dest, messages=[])
        make_folder(parent, 0o700)

    # The new snapshot is taken into scratch space beside dest; it replaces dest
    # only when it is complete and differs.
    scratch = scratch_folder(parent)
    try:
        taken = os.path.join(scratch, 'snapshot')
        args = ['snapshot'] + cli.data_file_args(scratch) + [taken]
        if module.params['only']:
            args += ['--only', ','.join(module.params['only'])]
        rc, out, err = cli.run(args + ['--json'], umask=0o077)
        # The scratch folder is gone once the module ends: messages name dest.
        lines = [line.replace(taken, dest) for line in cli.words(messages(err))
                 if not line.startswith('Snapshot written to')]
        if rc not in (EXIT_OK, EXIT_EXCEPTIONS):
            module.fail_json(msg='%s; %s left as it was' % (' '.join(lines).rstrip('.') or 'corvane-cli snapshot exited %d' % rc,
                                                            dest), rc=rc, dest=dest, messages=lines, not_read=[])
        taken_json = cli.parse(out, err, rc) or {}
        missing = not_read(taken_json.get('exceptions', []))
        if missing:
            response = dict(dest=dest, rc=rc, messages=lines, not_read=missing, changed=False)
            if module.params['keep_failed'] and not module.check_mode:
                kept = free_name('%s.incomplete-%s' % (dest, stamp_of(taken)))
                os.rename(taken, kept)
                make_private(kept)
                response['failed_snapshot'] = kept
            module.fail_json(msg='the controller did not give %d code(s): %s; %s left as it was'
                             % (len(missing), '; '.join(e['name'] for e in missing), dest), **response)
        # The rest of exit 3: images kept as read whose documents do not build back.
        warnings = lines if rc == EXIT_EXCEPTIONS else []
        manifest = read_manifest(taken)
        response = dict(changed=True, dest=dest, manifest=manifest, warnings=warnings, messages=lines)

        if os.path.exists(os.path.join(dest, 'manifest.json')):
            dummy, compared, dummy = cli.run_json(['compare', dest, taken], allowed=(0, 1), with_link=False)
            response['differences'] = compared['differences']
            if module._diff:
                response['diff'] = diff_of(compared['differences'], before='a', after='b',
                                           before_name='dest', after_name='controller')
            if compared['equal']:
                response.update(changed=False, manifest=read_manifest(dest))
                module.exit_json(**response)
        if module.check_mode:
            module.exit_json(**response)
        make_private(taken)
        if os.path.exists(dest):
            if module.params['keep_previous'] and os.listdir(dest):
                previous = free_name('%s.%s' % (dest, stamp_of(dest)))
                os.rename(dest, previous)
                make_private(previous)
                response['previous'] = previous
            else:
                os.rename(dest, os.path.join(scratch, 'replaced'))
        os.rename(taken, dest)
        module.exit_json(**response)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == '__main__':
    main()
