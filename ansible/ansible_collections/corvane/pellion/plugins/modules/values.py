#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: Corvane developers
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

DOCUMENTATION = r'''
---
module: values
short_description: Set, put back, read or render program code values of a Pellion.net controller
version_added: "1.1.0"
description:
  - Works on single program codes, each named by its directory and code number, without a snapshot or data file of
    the whole controller.
  - Every entry is checked before the controller is contacted, with the checks of C(corvane-cli set) (the directory,
    the code, a value the code can hold, a code that is not read-only) and a security level of 1 to 3; an error names
    the entry.
  - The controller is read as C(corvane-cli snapshot --only config) reads it, which writes nothing to it. Only the codes
    whose value or security level differ are then written, with C(corvane-cli apply) of a data file holding those
    codes alone, which reads them back and ends with C(LO). A run with nothing to write sends no write at all.
  - A code named in I(values) is written also when it identifies the controller (121 Position ID, 721 IP Address,
    722 Netmask, 723 Gateway).
options:
  values:
    description:
      - The codes. For I(state=gathered), the codes to return (an entry without I(code) stands for its whole directory);
        all codes when not given.
    type: list
    elements: dict
    default: []
    suboptions:
      directory:
        description:
          - The directory as corvane-cli names it, by name (C(General Purpose), C(Recipe 5)) or number (0-23);
            C(Configuration) (0) stands for 1 to 4 and C(Recipe) (11) for every recipe.
        type: raw
        required: true
      code:
        description:
          - The program code number. Required except for I(state=gathered).
        type: int
      value:
        description:
          - The value, as C(corvane-cli set) takes it (a number, a text, a list code's option number or text, an alarm
            code's bit mask, an IP code's C(a.b.c.d)). Required for I(state=merged), I(state=replaced) and
            I(state=rendered).
        type: raw
      level:
        description:
          - The security level, 1 to 3. When not given, the code keeps the level the controller has (the source's
            level for the codes I(state=replaced) puts back).
        type: int
  state:
    description:
      - C(merged) sets the codes of I(values) and leaves every other code as it is.
      - C(replaced) sets the codes of I(values), and puts every other code of their directories back to its value and
        level in I(src). Codes I(src) holds no value of, read-only codes and the codes that identify the controller are
        left as the controller has them unless named in I(values).
      - C(gathered) reads the codes from the controller and returns them as I(gathered); nothing is written.
      - C(rendered) returns what C(merged) or C(replaced) (with I(src)) would set, as I(rendered), without contacting the
        controller.
    type: str
    choices: [merged, replaced, gathered, rendered]
    default: merged
  src:
    description:
      - What I(state=replaced) puts the rest of the directories back to; required there, as there is no default
        configuration to fall back on (a new data file holds no values).
      - A snapshot folder (its C(config.mlb), checked against its manifest) or a data file (C(.mlb)).
      - Given with I(state=rendered), renders what C(replaced) would set; taken with those two states only.
    type: path
  backup:
    description:
      - Keep the controller's codes before a write as a snapshot folder (C(config.mlb) and C(manifest.json)),
        returned as I(backup_dir); C(corvane.pellion.config) with it as I(src) puts them back.
    type: bool
    default: false
  backup_dir:
    description:
      - The folder the kept states go into, one C(values-HOST-TIME) folder per run that wrote something.
      - Required with I(backup).
    type: path
extends_documentation_fragment:
  - corvane.pellion.link
attributes:
  check_mode:
    support: full
    description: Reads the controller and reports what would be written; writes nothing.
  diff_mode:
    support: full
    description: Before (the controller) and after (I(values), and I(src) for C(replaced)) per code and field.
notes:
  - I(host) or I(data_file) must name the controller, except with I(state=rendered).
  - No access code is needed; the codes travel over the controller's command protocol only.
seealso:
  - module: corvane.pellion.config
  - module: corvane.pellion.facts
author:
  - Corvane developers (@corvane)
'''

EXAMPLES = r'''
- name: Give two recipes their names and lock the first at level 2
  corvane.pellion.values:
    host: "{{ ansible_host }}"
    values:
      - {directory: Recipe 1, code: 2, value: UNLEADED, level: 2}
      - {directory: Recipe 2, code: 2, value: DIESEL}

- name: Set the volume units, and everything else of General Purpose back to the approved snapshot
  corvane.pellion.values:
    host: "{{ ansible_host }}"
    state: replaced
    src: /srv/pellion/approved/blend-line
    values:
      - {directory: General Purpose, code: 113, value: 1}

- name: Read the recipes
  corvane.pellion.values:
    host: "{{ ansible_host }}"
    state: gathered
    values:
      - directory: Recipe
  register: recipes

- name: What replaced would write, without a controller
  corvane.pellion.values:
    state: rendered
    src: /srv/pellion/approved/blend-line
    values:
      - {directory: General Purpose, code: 113, value: 1}
'''

RETURN = r'''
writes:
  description:
    - What differs between the controller and the wanted state, one entry per code and field (C(value) or C(level)),
      that is what was written, or in check mode would be.
    - C(before) is the controller's, C(after) the wanted value or level, as C(corvane-cli compare) shows them.
  returned: state is merged or replaced
  type: list
  elements: dict
  sample: [{directory: Recipe 1, code: 2, description: 002 Recipe Name, field: value, before: "", after: UNLEADED}]
done:
  description: The writes that reached the controller, as C(corvane-cli apply --json) lists them (also after a failure).
  returned: state is merged or replaced, when something was written
  type: list
  elements: dict
backup_dir:
  description: The controller's codes before the write.
  returned: when I(backup) is set and something was written
  type: str
exceptions:
  description: Codes the controller refused or read back otherwise; the task then fails.
  returned: state is merged or replaced
  type: list
  elements: str
not_read:
  description: Codes the controller did not give when it was read.
  returned: when the controller was read
  type: list
  elements: str
gathered:
  description:
    - The controller's codes, in the form I(values) takes them; C(level) is null for a code without one or whose
      level is not set (0).
  returned: state is gathered
  type: list
  elements: dict
  sample: [{directory: General Purpose, code: 113, description: 113 Volume Units, value: 0 Gal, level: null}]
rendered:
  description: The codes that would be set, in the same form as I(gathered), their values as the code holds them.
  returned: state is rendered
  type: list
  elements: dict
'''

import json
import os
import re
import shutil
import time

from ansible.module_utils.basic import AnsibleModule
from ansible.module_utils.six import string_types
from ansible_collections.corvane.pellion.plugins.module_utils.corvane_cli import (
    CorvaneCli, EXIT_OK, EXIT_EXCEPTIONS, link_argument_spec, make_folder, messages)
from ansible_collections.corvane.pellion.plugins.module_utils.pellion_values import (
    Deadline, Scratch, compare_files, export_records, import_records, listed, new_file, offline,
    read_controller, source_config)


def describe(index, entry):
    return 'values[%d] (directory %s, code %s)' % (index, entry.get('directory'), entry.get('code'))


def check_entries(module, entries, state):
    """The checks that need no corvane-cli: fields present, of a usable type, a level 1-3."""
    seen = {}
    for i, e in enumerate(entries):
        what = describe(i, e)
        if isinstance(e['directory'], bool) or not isinstance(e['directory'], (int,) + string_types):
            module.fail_json(msg='%s: the directory is a name or a number' % what)
        if state == 'gathered':
            continue
        if e['code'] is None:
            module.fail_json(msg='%s: give the code' % what)
        if e['value'] is None:
            module.fail_json(msg='%s: give the value' % what)
        if isinstance(e['value'], bool) or not isinstance(e['value'], (int, float) + string_types):
            module.fail_json(msg='%s: the value is a number or a text, not %r (quote it)' % (what, e['value']))
        if e['level'] is not None and not 1 <= e['level'] <= 3:
            module.fail_json(msg='%s: the security level is 1, 2 or 3, not %d' % (what, e['level']))
        key = (str(e['directory']).strip().lower(), e['code'])
        if key in seen:
            module.fail_json(msg='%s: the same code as values[%d]' % (what, seen[key]))
        seen[key] = i


def value_text(value):
    if isinstance(value, float) and value == int(value):
        return '%d' % value
    return str(value)


def entry_records(module, cli, scratch, entries, empty):
    """The entries as import records, checked by corvane-cli; returns the exact
    records (export's form) of the codes they set."""
    records = [dict(directory=str(e['directory']), code=e['code'], value=value_text(e['value']),
                    level=e['level'] if e['level'] is not None else '') for e in entries]
    path = new_file(cli, scratch.file('entries.mlb'))
    ok, message = import_records(cli, path, records, scratch)
    if not ok:
        match = re.match(r'line (\d+): (.*)', message)
        index = int(match.group(1)) - 2 if match else -1
        if 0 <= index < len(entries):
            module.fail_json(msg='%s: %s' % (describe(index, entries[index]), match.group(2)))
        module.fail_json(msg='values: %s' % message)
    exact = export_records(cli, path)
    # Import takes what export wrote, read-only codes too; set, whose checks
    # the entries get, refuses those.
    listed_codes = compare_files(cli, path, empty, include_read_only=True)
    by_code = dict(((d['directory'], d['code']), d) for d in listed_codes if d['field'] == 'value')
    for r in exact:
        d = by_code.get((r['directory'], r['code']))
        if d is not None and not d['writable'] and 'read-only' in (d.get('notWritable') or ''):
            index = next((i for i, e in enumerate(entries) if e['code'] == r['code'] and str(e['directory']).strip().lower()
                          in (str(r['directory']), r['directoryName'].lower())), None)
            what = describe(index, entries[index]) if index is not None else 'values'
            module.fail_json(msg='%s: %s %s cannot be set: %s' % (what, r['directoryName'], r['description'].strip(),
                                                                  d['notWritable']))
    if len(exact) != len(entries):
        module.fail_json(msg='values: %d entries name %d codes; give each code once' % (len(entries), len(exact)))
    return exact


def rest_records(cli, src, empty, directories, named):
    """src's codes of the directories, except the entries', read-only and identity codes."""
    writable = set((d['directory'], d['code']) for d in compare_files(cli, src, empty)
                   if d['field'] == 'value' and d['writable'] and not d['identity'])
    return [r for r in export_records(cli, src)
            if r['directory'] in directories and (r['directory'], r['code']) in writable
            and (r['directory'], r['code']) not in named]


def code_entry(c):
    level = c['level'] or None
    return dict(directory=c['directoryName'], code=c['code'], description=c['description'].strip(),
                value=c['value'], level=level)


def diff_of(writes):
    before = ''.join('%s %s %s: %s\n' % (w['directory'], w['description'], w['field'], w['before']) for w in writes)
    after = ''.join('%s %s %s: %s\n' % (w['directory'], w['description'], w['field'], w['after']) for w in writes)
    return dict(before_header='controller', after_header='wanted', before=before, after=after)


def copy_link(cli, module, path):
    """The data file's stored link into path, for apply when no host is given."""
    if module.params['host'] or not module.params['data_file']:
        return
    dummy, out, dummy2 = offline(cli, ['link', module.params['data_file'], '--json'])
    link = json.loads(out)
    if link['port'] == 'TCP/IP':
        offline(cli, ['link', path, '--tcp', link['address']])
    else:
        offline(cli, ['link', path, '--com', link['port'].replace('COM', ''), '--address', link['address']])


def gather(module, cli, scratch, deadline, entries, empty):
    # Each directory named, resolved by corvane-cli before the controller is read.
    wanted = []
    for i, e in enumerate(entries):
        rc, codes = listed(cli, empty, e['directory'])
        if rc != EXIT_OK:
            module.fail_json(msg='%s: %s' % (describe(i, e), ' '.join(messages(codes))))
        keys = set((c['directory'], c['code']) for c in codes)
        if e['code'] is not None:
            keys = set(k for k in keys if k[1] == e['code'])
            if not keys:
                module.fail_json(msg='%s: there is no program code %d there' % (describe(i, e), e['code']))
        wanted.append(keys)
    path, not_read = read_controller(cli, scratch, deadline)
    dummy, codes = listed(cli, path)
    chosen = [code_entry(c) for c in codes if not wanted or any((c['directory'], c['code']) in k for k in wanted)]
    module.exit_json(changed=False, gathered=chosen, not_read=not_read)


def main():
    argument_spec = link_argument_spec()
    argument_spec.update(
        values=dict(type='list', elements='dict', default=[], options=dict(
            directory=dict(type='raw', required=True),
            code=dict(type='int'),
            value=dict(type='raw'),
            level=dict(type='int'),
        )),
        state=dict(type='str', default='merged', choices=['merged', 'replaced', 'gathered', 'rendered']),
        src=dict(type='path'),
        backup=dict(type='bool', default=False),
        backup_dir=dict(type='path'),
    )
    module = AnsibleModule(argument_spec=argument_spec, supports_check_mode=True,
                           required_if=[('state', 'replaced', ['src']), ('backup', True, ['backup_dir'])])
    params = module.params
    state = params['state']
    entries = params['values']
    if params['src'] and state not in ('replaced', 'rendered'):
        module.fail_json(msg='src goes with state replaced (or rendered), not %s' % state)
    if state in ('merged', 'replaced') and not entries:
        module.fail_json(msg='give the codes to set in values')
    if state != 'rendered' and not params['host'] and not params['data_file']:
        module.fail_json(msg='give host (or data_file) to name the controller')
    check_entries(module, entries, state)
    cli = CorvaneCli(module)
    deadline = Deadline(module)
    scratch = Scratch()
    try:
        run(module, cli, scratch, deadline, state, entries)
    finally:
        scratch.close()


def run(module, cli, scratch, deadline, state, entries):
    params = module.params
    empty = new_file(cli, scratch.file('empty.mlb'))
    if state == 'gathered':
        gather(module, cli, scratch, deadline, entries, empty)

    records = entry_records(module, cli, scratch, entries, empty)
    if params['src']:
        src = source_config(module, os.path.abspath(params['src']))
        named = set((r['directory'], r['code']) for r in records)
        records = rest_records(cli, src, empty, set(r['directory'] for r in records), named) + records
    # The level 0 of an entry without one leaves the level as it is.
    wanted_records = [dict(directory=r['directory'], code=r['code'], value=r['value'], level=r['level'] or '')
                      for r in records]

    if state == 'rendered':
        path = new_file(cli, scratch.file('rendered.mlb'))
        import_records(cli, path, wanted_records, scratch)
        keys = set((r['directory'], r['code']) for r in records)
        dummy, codes = listed(cli, path)
        module.exit_json(changed=False, rendered=[code_entry(c) for c in codes if (c['directory'], c['code']) in keys])

    controller, not_read = read_controller(cli, scratch, deadline)
    if not_read:
        module.warn('the controller did not give %d code(s): %s' % (len(not_read), '; '.join(not_read)))
    wanted = scratch.file('wanted.mlb')
    shutil.copyfile(controller, wanted)
    ok, message = import_records(cli, wanted, wanted_records, scratch)
    if not ok:
        module.fail_json(msg='the controller\'s codes do not take the values: %s' % message)
    names = dict((c['directory'], c['directoryName']) for c in listed(cli, empty)[1])
    differences = [d for d in compare_files(cli, wanted, controller) if d['writable']]
    writes = [dict(directory=names.get(d['directory'], str(d['directory'])), code=d['code'],
                   description=d['description'].strip(), field=d['field'], before=d['b'], after=d['a'])
              for d in differences]
    response = dict(changed=bool(writes), writes=writes, exceptions=[], not_read=not_read)
    if module._diff:
        response['diff'] = diff_of(writes)
    if not writes or module.check_mode:
        module.exit_json(**response)

    # Apply writes a data file of the differing codes alone: a code changed on
    # the controller since it was read is not set back.
    keys = set((d['directory'], d['code']) for d in differences)
    source = new_file(cli, scratch.file('values.mlb'))
    copy_link(cli, module, source)
    import_records(cli, source, [r for r in export_records(cli, wanted) if (r['directory'], r['code']) in keys], scratch)
    args = ['apply', source, '--include-identity', '--json']
    backup = None
    if params['backup']:
        who = re.sub(r'[^A-Za-z0-9.-]', '_', params['host'] or os.path.basename(params['data_file']))
        backup = os.path.join(params['backup_dir'], 'values-%s-%s-%d' % (
            who, time.strftime('%Y%m%dT%H%M%SZ', time.gmtime()), os.getpid()))
        make_folder(params['backup_dir'])
    else:
        backup = scratch.file('backup')
    args += ['--backup', backup]
    deadline.before_contact('the codes were written')
    rc, out, err = cli.run(args)
    try:
        result = json.loads(out) if out.strip() else {}
    except ValueError:
        result = {}
    response.update(done=result.get('done', []), exceptions=result.get('exceptions', []),
                    changed=bool(result.get('changed', result.get('done'))))
    if params['backup'] and result.get('backup'):
        response['backup_dir'] = result['backup']
    if rc == EXIT_OK:
        module.exit_json(**response)
    # apply's notes on the codes left alone and on its scratch backup are noise here.
    lines = [line for line in messages(err) if 'the source holds no value of' not in line
             and (params['backup'] or scratch.path not in line)]
    if rc == EXIT_EXCEPTIONS:
        module.fail_json(msg='the controller refused or changed some writes: %s' % '; '.join(
            response['exceptions'] or lines), rc=rc, stderr=err, **response)
    module.fail_json(msg=' '.join(lines) or 'corvane-cli apply exited %d' % rc, rc=rc, stderr=err, **response)


if __name__ == '__main__':
    main()
