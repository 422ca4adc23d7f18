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
  only:
    description:
      - The parts to take; by default all of them.
    type: list
    elements: str
    choices: [config, equations, transaction, prove, display, translation, cards]
extends_documentation_fragment:
  - corvane.pellion.link
attributes:
  check_mode:
    support: full
    description: Takes the snapshot into a scratch folder to tell whether it changed, and leaves I(dest) alone.
author:
  - Corvane developers
'''

EXAMPLES = r'''
- name: Back up every controller, keeping a history of real changes
  corvane.pellion.snapshot:
    host: "{{ ansible_host }}"
    access_code: "{{ pellion_access_code }}"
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
'''

import json
import os
import shutil
import tempfile

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.corvane.pellion.plugins.module_utils.corvane_cli import (
    CorvaneCli, EXIT_OK, EXIT_EXCEPTIONS, link_argument_spec, make_folder, messages)


def read_manifest(folder):
    with open(os.path.join(folder, 'manifest.json'), encoding='utf-8') as f:
        return json.load(f)


def main():
    argument_spec = link_argument_spec()
    argument_spec.update(
        dest=dict(type='path', required=True),
        keep_previous=dict(type='bool', default=False),
        only=dict(type='list', elements='str',
                  choices=['config', 'equations', 'transaction', 'prove', 'display', 'translation', 'cards']),
    )
    module = AnsibleModule(argument_spec=argument_spec, supports_check_mode=True)
    cli = CorvaneCli(module)
    dest = os.path.abspath(module.params['dest'])
    parent = os.path.dirname(dest)
    if not os.path.isdir(parent):
        if module.check_mode:
            module.exit_json(changed=True, dest=dest)
        make_folder(parent)

    # The new snapshot goes beside dest first; it replaces dest only when it differs.
    scratch = tempfile.mkdtemp(prefix='.%s.new-' % os.path.basename(dest), dir=parent)
    try:
        taken = os.path.join(scratch, 'snapshot')
        args = ['snapshot'] + cli.data_file_args(scratch) + [taken]
        if module.params['only']:
            args += ['--only', ','.join(module.params['only'])]
        rc, dummy, err = cli.run_json(args, allowed=(EXIT_OK, EXIT_EXCEPTIONS))
        warnings = messages(err)[:-1] if rc == EXIT_EXCEPTIONS else []
        manifest = read_manifest(taken)

        differences = None
        if os.path.exists(os.path.join(dest, 'manifest.json')):
            dummy, compared, dummy = cli.run_json(['compare', dest, taken], allowed=(0, 1), with_link=False)
            differences = compared['differences']
            if compared['equal']:
                module.exit_json(changed=False, dest=dest, manifest=read_manifest(dest), differences=[],
                                 warnings=warnings)
        elif os.path.exists(dest) and os.listdir(dest):
            module.fail_json(msg='%s is not a snapshot folder (it has no manifest.json) and is not empty' % dest)

        response = dict(changed=True, dest=dest, manifest=manifest, warnings=warnings)
        if differences is not None:
            response['differences'] = differences
        if module.check_mode:
            module.exit_json(**response)
        if os.path.exists(dest):
            if module.params['keep_previous'] and os.listdir(dest):
                stamp = read_manifest(dest).get('time', '').replace('-', '').replace(':', '')
                previous = '%s.%s' % (dest, stamp or 'previous')
                n = 2
                while os.path.exists(previous):
                    previous = '%s.%s-%d' % (dest, stamp, n)
                    n += 1
                os.rename(dest, previous)
                response['previous'] = previous
            else:
                shutil.rmtree(dest)
        os.rename(taken, dest)
        module.exit_json(**response)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == '__main__':
    main()
