#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: Corvane developers
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

DOCUMENTATION = r'''
---
module: config
short_description: Make a Pellion.net controller match a snapshot or a document
version_added: "1.0.0"
description:
  - Reads the controller's current state, then writes only what differs from I(src) with
    C(corvane-cli apply), that is the program codes whose value or security level differs (then
    C(LO)), and the controller files whose content differs.
  - A file not edited since the snapshot goes back as the exact bytes of its image; an
    edited document is built anew.
  - Codes that identify one controller (121 Position ID, 721 IP Address, 722 Netmask,
    723 Gateway) are left as they are unless I(include_identity); read-only codes are never written.
  - C(changed) is false when nothing needed writing, and true whenever anything was written,
    also when the run then failed.
  - The task fails when the controller refused a write or read one back otherwise, when I(src)
    asks for what the controller cannot take (I(unwritable)), or when the apply stopped part-way;
    with C(max_fail_percentage=0) a rollout then stops.
options:
  src:
    description:
      - A snapshot folder (from M(corvane.pellion.snapshot) or C(corvane-cli snapshot)), or one
        document file (C(.mlb), C(.eqb), C(.rpb), C(.dpb), C(.lgb), C(cards.txt)).
    type: path
    required: true
  backup:
    description:
      - Keep the controller's state before the change as a snapshot folder (returned as I(backup_dir))
        when something was written.
      - The state is always kept while writing; without I(backup) it is removed once the change is
        done, and kept when the run failed after it was taken.
      - Nothing is kept when there was nothing to write.
    type: bool
    default: false
  backup_dir:
    description:
      - The folder the kept states go into, one C(SRCNAME-NAME-TIME) folder per run (C(TIME) in UTC,
        C(YYYYMMDDTHHMMSSZ)); by default beside I(src).
      - The kept states are private (folders 0700, files 0600).
    type: path
  name:
    description:
      - The controller's name in the kept states' folder names, so that the latest state of a
        controller can be found again (the C(rollback.yml) playbook of the collection does).
      - Defaults to the inventory host's name (C(inventory_hostname)).
    type: str
    version_added: "1.1.0"
  only:
    description:
      - The parts to apply; by default all that I(src) holds.
      - Each a part C(corvane-cli parts) lists (C(config), C(equations), C(transaction), ...).
    type: list
    elements: str
  include_identity:
    description:
      - Write the codes that identify one controller as well.
    type: bool
    default: false
  report_type:
    description:
      - Whether a report layout given as I(src) is the transaction or the prove report.
    type: str
    choices: [transaction, prove]
extends_documentation_fragment:
  - corvane.pellion.link
attributes:
  check_mode:
    support: full
    description: Reads the controller and reports what would be written; writes nothing.
  diff_mode:
    support: full
    description: Before (the controller) and after (I(src)) per code and per file line.
author:
  - Corvane developers (@corvane)
'''

EXAMPLES = r'''
- name: Roll the approved configuration out, keeping each controller's state
  corvane.pellion.config:
    host: "{{ ansible_host }}"
    access_code_file: /etc/corvane/access-code
    src: /srv/pellion/approved/blend-line
    backup: true
    backup_dir: /srv/pellion/before-rollout
    deadline: 120

- name: Send one equation set
  corvane.pellion.config:
    host: 10.1.4.20
    access_code: "{{ pellion_access_code }}"
    src: /srv/pellion/equations/blend.eqb
'''

RETURN = r'''
writes:
  description: What was to be written (in check mode, what would be), one entry per code or file.
  returned: when the controller was read
  type: list
  elements: dict
done:
  description: What of I(writes) reached the controller, also when the run failed part-way.
  returned: when the controller was read
  type: list
  elements: dict
  version_added: "1.1.0"
differences:
  description: Every difference between I(src) and the controller, as C(corvane-cli compare --json) lists them.
  returned: when the controller was read
  type: list
  elements: dict
backup_dir:
  description: The snapshot of the controller's state before the change; C(corvane-cli apply) of it, or this
    module with it as I(src), puts it back.
  returned: when it was kept, that is with I(backup) when something was written, and whenever the run failed
    after the state was taken
  type: str
left_alone:
  description: Differences left as they are (identity codes, files only the controller has).
  returned: when the controller was read
  type: list
  elements: str
unwritable:
  description: Differences the controller cannot take (a security level 0); the task then fails.
  returned: when the controller was read
  type: list
  elements: str
exceptions:
  description: Writes the controller refused or read back otherwise; the task then fails.
  returned: when the controller was read
  type: list
  elements: str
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
    CorvaneCli, EXIT_OK, EXIT_EXCEPTIONS, diff_of, link_argument_spec, make_folder, make_private, messages)
from ansible_collections.corvane.pellion.plugins.module_utils.parts import (
    file_part_names, part_names, parts_of_file)


def parts_of(cli, src, params):
    """The parts apply would touch (for telling whether an access code is needed)."""
    if os.path.isdir(src):
        try:
            with open(os.path.join(src, 'manifest.json'), encoding='utf-8') as f:
                wanted = set(json.load(f)['parts'])
        except (OSError, ValueError, KeyError, TypeError):
            wanted = set(part_names(cli.parts()))
    else:
        # A file of no part's name is taken for a controller file.
        wanted = set(parts_of_file(cli.parts(), src) or file_part_names(cli.parts()))
    if params['only']:
        wanted &= set(params['only'])
    return wanted


def backup_folder(where, src, name):
    base = os.path.join(where, '%s-%s-%s' % (os.path.basename(src.rstrip('/')), name,
                                             time.strftime('%Y%m%dT%H%M%SZ', time.gmtime())))
    folder, n = base, 2
    while os.path.exists(folder):
        folder = '%s-%d' % (base, n)
        n += 1
    return folder


def main():
    argument_spec = link_argument_spec()
    argument_spec.update(
        src=dict(type='path', required=True),
        backup=dict(type='bool', default=False),
        backup_dir=dict(type='path'),
        name=dict(type='str'),
        only=dict(type='list', elements='str'),
        include_identity=dict(type='bool', default=False),
        report_type=dict(type='str', choices=['transaction', 'prove']),
    )
    module = AnsibleModule(argument_spec=argument_spec, supports_check_mode=True)
    cli = CorvaneCli(module)
    params = module.params
    src = os.path.abspath(params['src'])
    if not os.path.exists(src):
        module.fail_json(msg='%s does not exist' % src)
    cli.check_only(params['only'])
    cli.require_access_code(parts_of(cli, src, params) or set(['config']))

    args = ['apply', src]
    if params['only']:
        args += ['--only', ','.join(params['only'])]
    if params['include_identity']:
        args.append('--include-identity')
    if params['report_type']:
        args += ['--type', params['report_type']]
    if module.check_mode:
        args.append('--check')
    # One folder per controller and run, named by the controller.
    where = os.path.abspath(params['backup_dir'] or os.path.dirname(src.rstrip('/')))
    name = params['name'] or params['host'] or os.path.basename(params['data_file'] or 'controller')
    backup = backup_folder(where, src, re.sub(r'[^A-Za-z0-9._-]', '_', name))
    if not module.check_mode:
        make_folder(where, 0o700)
        args += ['--backup', backup]

    rc, out, err = cli.run(args + ['--json'], umask=0o077)
    lines = cli.words(messages(err))
    result = cli.parse(out, err, rc)
    response = dict(changed=False, messages=lines)
    if result is not None:
        # "done" is what reached the controller, also after a stop.
        response.update(changed=bool(result['changed'] or result['done']), writes=result['writes'],
                        done=result['done'], differences=result['differences'], left_alone=result['leftAlone'],
                        unwritable=result.get('unwritable', []), exceptions=result['exceptions'])
        if module._diff:
            response['diff'] = diff_of(result['differences'])
    failed = rc != EXIT_OK or result is None
    kept = result.get('backup') if result else None
    if kept and os.path.isdir(kept):
        if failed or (params['backup'] and response['changed']):
            make_private(kept)
            response['backup_dir'] = kept
        else:
            shutil.rmtree(kept, ignore_errors=True)
            response['messages'] = [line for line in lines if kept not in line]
    if not failed:
        module.exit_json(**response)

    if rc == EXIT_EXCEPTIONS and result is not None:
        reasons = []
        if result['exceptions']:
            reasons.append('the controller refused or read back otherwise %d write(s): %s'
                           % (len(result['exceptions']), '; '.join(result['exceptions'])))
        if result.get('unwritable'):
            reasons.append('the controller cannot take %d difference(s): %s'
                           % (len(result['unwritable']), '; '.join(result['unwritable'])))
        msg = '. '.join(reasons) or ' '.join(lines)
    else:
        msg = ' '.join(lines) or 'corvane-cli apply exited %d' % rc
    if response.get('backup_dir'):
        msg += ' The state before is kept in %s.' % response['backup_dir']
    module.fail_json(msg=msg, rc=rc, **response)


if __name__ == '__main__':
    main()
