#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: Corvane developers
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

DOCUMENTATION = r'''
---
module: drift
short_description: Tell how a Pellion.net controller differs from a snapshot or document
version_added: "1.1.0"
description:
  - Compares the controller with I(src) (C(corvane-cli compare SRC controller --json)) and returns,
    per document, whether it is equal or differs, with the differences.
  - Reads only. Nothing is written to the controller, and C(changed) is always false. Differing is
    a result, not a failure. The task fails when the comparison cannot be made (the controller does
    not answer, I(src) is damaged, a part could not be compared).
  - Codes that tell the controller's state (its date and time) are left out unless I(include_read_only).
  - Use M(corvane.pellion.drift_report) to put the results of a fleet into one report.
options:
  src:
    description:
      - A snapshot folder, or one document file (C(.mlb), C(.eqb), C(.rpb), C(.dpb), C(.lgb), C(cards.txt),
        or a controller file such as C(EQUATION.CFG)).
    type: path
    required: true
  only:
    description:
      - The parts to compare; by default all that I(src) holds.
      - Each a part C(corvane-cli parts) lists (C(config), C(equations), C(transaction), ...).
    type: list
    elements: str
  report_type:
    description:
      - Whether a report layout (C(.rpb)) in I(src) is the transaction or the prove report, when its name does not say.
    type: str
    choices: [transaction, prove]
  include_read_only:
    description:
      - Compare the read-only codes (date, time, MAC address) as well.
    type: bool
    default: false
  include_identity:
    description:
      - Count the codes that identify one controller (121 Position ID, 721 IP Address, 722 Netmask,
        723 Gateway) as drift. By default their differences are returned apart, in I(identity_differences),
        since they differ from one controller to the next by design (and apply leaves them alone).
    type: bool
    default: false
extends_documentation_fragment:
  - corvane.pellion.link
attributes:
  check_mode:
    support: full
    description: Only reads, so it runs the same in check mode.
author:
  - Corvane developers (@corvane)
'''

EXAMPLES = r'''
- name: How far each controller is from the approved configuration
  corvane.pellion.drift:
    host: "{{ ansible_host }}"
    access_code: "{{ pellion_access_code }}"
    src: /srv/pellion/approved/blend-line
  register: drift

- name: Only the equations
  corvane.pellion.drift:
    host: "{{ ansible_host }}"
    access_code: "{{ pellion_access_code }}"
    src: /srv/pellion/approved/blend.eqb
'''

RETURN = r'''
src:
  description: The source compared with the controller.
  returned: always
  type: str
equal:
  description: Whether the controller matches I(src) in every document compared.
  returned: success
  type: bool
documents:
  description: Per document compared, C(state) (C(equal) or C(differs)), C(count) (its differences)
    and C(changes) (how many were C(added), C(removed), C(changed)).
  returned: success, and on failure what was compared
  type: dict
  sample: {"config": {"state": "differs", "count": 1, "changes": {"added": 0, "removed": 0, "changed": 1}},
           "equations": {"state": "equal", "count": 0, "changes": {"added": 0, "removed": 0, "changed": 0}}}
differences:
  description: Every difference as C(corvane-cli compare --json) lists it; C(a) is the source's side,
    C(b) the controller's.
  returned: success, and on failure what was compared
  type: list
  elements: dict
identity_differences:
  description: The differences of identity codes, left out of I(documents) and I(differences) unless I(include_identity).
  returned: success, and on failure what was compared
  type: list
  elements: dict
equal_count:
  description: How many codes, lines and items are the same.
  returned: success
  type: int
problems:
  description: The parts that could not be compared, and why.
  returned: when corvane-cli printed a result
  type: list
  elements: str
line:
  description: The figures of the link (exchanges, retries, timeouts, dropped and broken frames).
  returned: when corvane-cli printed a result
  type: dict
'''

import json
import os

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.corvane.pellion.plugins.module_utils.corvane_cli import (
    CorvaneCli, link_argument_spec, messages)
from ansible_collections.corvane.pellion.plugins.module_utils.differences import by_document, ordered
from ansible_collections.corvane.pellion.plugins.module_utils.parts import part_names, parts_of_file


def parts_of(parts, src, report_type):
    """The parts src holds, as far as its name or manifest tells."""
    if os.path.isdir(src):
        try:
            with open(os.path.join(src, 'manifest.json'), encoding='utf-8') as f:
                return [p for p in json.load(f).get('parts', []) if isinstance(p, str)]
        except (IOError, OSError, ValueError):
            return []
    found = parts_of_file(parts, src)
    if len(found) > 1:
        # A layout more than one part takes: the one report_type names, or the one its name says.
        name = os.path.basename(src).lower()
        return [report_type or next((p for p in reversed(found) if p in name), found[0])]
    return found


def documents_of(order, compared, differences):
    """Each compared document's state and counts."""
    grouped = by_document(differences, order)
    documents = {}
    for name in ordered(set(compared) | set(grouped), order):
        found = grouped.get(name, [])
        changes = dict((c, sum(1 for d in found if d.get('change') == c)) for c in ('added', 'removed', 'changed'))
        documents[name] = dict(state='differs' if found else 'equal', count=len(found), changes=changes)
    return documents


def main():
    argument_spec = link_argument_spec()
    argument_spec.update(
        src=dict(type='path', required=True),
        only=dict(type='list', elements='str'),
        report_type=dict(type='str', choices=['transaction', 'prove']),
        include_read_only=dict(type='bool', default=False),
        include_identity=dict(type='bool', default=False),
    )
    module = AnsibleModule(argument_spec=argument_spec, supports_check_mode=True)
    params = module.params
    src = os.path.abspath(params['src'])
    if not os.path.exists(src):
        module.fail_json(msg='src %s does not exist' % src, src=src)
    cli = CorvaneCli(module)
    cli.check_only(params['only'])

    args = ['compare', src, 'controller', '--json']
    if params['only']:
        args += ['--only', ','.join(params['only'])]
    if params['report_type']:
        args += ['--type', params['report_type']]
    if params['include_read_only']:
        args.append('--include-read-only')
    rc, out, err = cli.run(args)
    compared = None
    if out.strip():
        try:
            compared = json.loads(out)
        except ValueError:
            compared = None
    if compared is None or rc not in (0, 1, 2):
        cli.fail(rc, err, args)

    parts = parts_of(cli.parts(), src, params['report_type'])
    if params['only']:
        parts = [p for p in parts if p in params['only']]
    differences = compared.get('differences', [])
    identity = []
    if not params['include_identity']:
        identity = [d for d in differences if d.get('identity')]
        differences = [d for d in differences if not d.get('identity')]
    problems = compared.get('problems', [])
    result = dict(changed=False, src=src, documents=documents_of(part_names(cli.parts()), parts, differences), differences=differences,
                  identity_differences=identity, problems=problems, line=compared.get('line', {}))
    if rc == 2 or problems:
        lines = messages(err)
        module.fail_json(msg='; '.join(['Not compared: %s' % p for p in problems] or lines[:-1] or lines)
                         or 'corvane-cli compare exited %d' % rc, rc=rc, stderr=err, **result)
    result.update(equal=not differences, equal_count=compared.get('equalCount', 0))
    module.exit_json(**result)


if __name__ == '__main__':
    main()
