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
  - C(changed) is false when nothing needed writing.
options:
  src:
    description:
      - A snapshot folder (from M(corvane.pellion.snapshot) or C(corvane-cli snapshot)), or one
        document file (C(.mlb), C(.eqb), C(.rpb), C(.dpb), C(.lgb), C(cards.txt)).
    type: path
    required: true
  backup:
    description:
      - Keep the controller's state before the change as a snapshot folder (returned as I(backup_dir)).
      - The state is always kept while writing; without I(backup) it is removed once the change is done.
    type: bool
    default: false
  backup_dir:
    description:
      - The folder the kept states go into, one C(HOST-TIME) folder per run; by default beside I(src).
    type: path
  only:
    description:
      - The parts to apply; by default all that I(src) holds.
    type: list
    elements: str
    choices: [config, equations, transaction, prove, display, translation, cards]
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
  - Corvane developers
'''

EXAMPLES = r'''
- name: Roll the approved configuration out, five controllers at a time
  hosts: pellion
  connection: local
  serial: 5
  tasks:
    - corvane.pellion.config:
        host: "{{ ansible_host }}"
        access_code: "{{ pellion_access_code }}"
        src: /srv/pellion/approved/blend-line
        backup: true
        backup_dir: /srv/pellion/before-rollout

- name: Send one equation set
  corvane.pellion.config:
    host: 10.1.4.20
    access_code: "{{ pellion_access_code }}"
    src: /srv/pellion/equations/blend.eqb
'''

RETURN = r'''
writes:
  description: What was written (or, in check mode, would be), one entry per code or file.
  returned: success
  type: list
  elements: dict
differences:
  description: Every difference between I(src) and the controller, as C(corvane-cli compare --json) lists them.
  returned: success
  type: list
  elements: dict
backup_dir:
  description: The snapshot of the controller's state before the change.
  returned: when I(backup) is set and something was written
  type: str
left_alone:
  description: Differences left as they are (identity codes, files only the controller has).
  returned: success
  type: list
  elements: str
unwritable:
  description: Differences the controller cannot take (a security level 0); the run then warns.
  returned: success
  type: list
  elements: str
exceptions:
  description: Codes the controller refused; the run then warns instead of failing.
  returned: success
  type: list
  elements: str
'''

import os
import re
import shutil
import time

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.corvane.pellion.plugins.module_utils.corvane_cli import (
    CorvaneCli, EXIT_OK, EXIT_EXCEPTIONS, link_argument_spec, make_folder)


def diff_of(differences):
    """Ansible's diff form: the controller before, src after, one block per document."""
    blocks = {}
    for d in differences:
        document = d['document']
        if document == 'config':
            name = '%s %s %s' % (d['directory'], d['description'], d['field'])
        else:
            name = '%s %s' % (d['controllerFile'], d['key'])
        block = blocks.setdefault(document, ([], []))
        block[0].append('%s: %s\n' % (name, d['b']))
        block[1].append('%s: %s\n' % (name, d['a']))
    return [dict(before_header='controller: %s' % document, after_header='src: %s' % document,
                 before=''.join(before), after=''.join(after))
            for document, (before, after) in sorted(blocks.items())]


def main():
    argument_spec = link_argument_spec()
    argument_spec.update(
        src=dict(type='path', required=True),
        backup=dict(type='bool', default=False),
        backup_dir=dict(type='path'),
        only=dict(type='list', elements='str',
                  choices=['config', 'equations', 'transaction', 'prove', 'display', 'translation', 'cards']),
        include_identity=dict(type='bool', default=False),
        report_type=dict(type='str', choices=['transaction', 'prove']),
    )
    module = AnsibleModule(argument_spec=argument_spec, supports_check_mode=True)
    cli = CorvaneCli(module)
    params = module.params
    src = os.path.abspath(params['src'])
    if not os.path.exists(src):
        module.fail_json(msg='%s does not exist' % src)

    args = ['apply', src]
    if params['only']:
        args += ['--only', ','.join(params['only'])]
    if params['include_identity']:
        args.append('--include-identity')
    if params['report_type']:
        args += ['--type', params['report_type']]
    if module.check_mode:
        args.append('--check')
    # One folder per controller and run: runs in parallel never meet.
    where = params['backup_dir'] or os.path.dirname(src)
    who = re.sub(r'[^A-Za-z0-9.-]', '_', params['host'] or os.path.basename(params['data_file'] or 'controller'))
    backup = os.path.join(where, '%s-%s-%s-%d' % (os.path.basename(src.rstrip('/')), who,
                                                  time.strftime('%Y%m%dT%H%M%SZ', time.gmtime()), os.getpid()))
    if not module.check_mode:
        make_folder(where)
        args += ['--backup', backup]

    rc, result, dummy = cli.run_json(args, allowed=(EXIT_OK, EXIT_EXCEPTIONS))
    warnings = []
    if rc == EXIT_EXCEPTIONS and result['exceptions']:
        warnings.append('the controller refused some codes: %s' % '; '.join(result['exceptions']))
    if result.get('unwritable'):
        warnings.append('the controller cannot take: %s' % '; '.join(result['unwritable']))
    response = dict(changed=result['changed'], writes=result['writes'], differences=result['differences'],
                    left_alone=result['leftAlone'], unwritable=result.get('unwritable', []),
                    exceptions=result['exceptions'], warnings=warnings)
    if module._diff:
        response['diff'] = diff_of(result['differences'])
    if result.get('backup'):
        if params['backup']:
            response['backup_dir'] = result['backup']
        else:
            shutil.rmtree(result['backup'], ignore_errors=True)
    module.exit_json(**response)


if __name__ == '__main__':
    main()
