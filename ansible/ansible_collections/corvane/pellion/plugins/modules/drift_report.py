#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: Corvane developers
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

DOCUMENTATION = r'''
---
module: drift_report
short_description: Put the drift of a fleet of Pellion.net controllers into one report
version_added: "1.1.0"
description:
  - Takes the results of M(corvane.pellion.drift) for every host and writes one report in I(dest),
    as JSON (C(drift.json)) and as a self-contained HTML page (C(drift.html), no scripts, no
    external resources). The page holds a table of hosts and documents, each cell C(equal), C(differs (N)) or
    C(failed), and below it each difference and each failure with its reason.
  - Run it once, on the control node (C(run_once), C(delegate_to=localhost)).
options:
  results:
    description:
      - The registered result of M(corvane.pellion.drift) per inventory host. A failed result makes
        its host a failed one, its C(msg) the reason; a skipped one is left out.
    type: dict
    required: true
  failed:
    description:
      - Hosts that failed in the run although their result is not a failed one, or that have none.
    type: list
    elements: str
    default: []
  dest:
    description:
      - The folder of the report; created when missing. C(drift.json) and C(drift.html) in it are replaced.
    type: path
    required: true
  title:
    description:
      - The report's title; by default it names the source compared.
    type: str
attributes:
  check_mode:
    support: full
    description: Builds the report and writes nothing.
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
  ignore_errors: true

- name: One report for the fleet
  corvane.pellion.drift_report:
    results: "{{ dict(ansible_play_hosts | zip(ansible_play_hosts | map('extract', hostvars, 'drift'))) }}"
    failed: "{{ ansible_play_hosts_all | difference(ansible_play_hosts) }}"
    dest: /srv/pellion/reports/drift
  run_once: true
  delegate_to: localhost
'''

RETURN = r'''
json:
  description: The JSON report.
  returned: always
  type: str
html:
  description: The HTML page.
  returned: always
  type: str
summary:
  description: How many hosts are equal, differ and failed.
  returned: always
  type: dict
  sample: {"equal": 12, "differs": 3, "failed": 1}
report:
  description: The report as written to C(drift.json) (C(time), C(src), C(documents), and per host
    C(status), C(reason) when it failed, C(cells) per document, C(differences), and
    C(identity_differences), the identity codes that differ and are not counted as drift).
  returned: always
  type: dict
'''

import datetime
import json
import os
import subprocess
from html import escape

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.corvane.pellion.plugins.module_utils.corvane_cli import make_folder
from ansible_collections.corvane.pellion.plugins.module_utils.differences import ordered, place, shown
from ansible_collections.corvane.pellion.plugins.module_utils.parts import list_parts, part_names

STYLE = '''
body { font: 14px/1.4 sans-serif; margin: 1.5em; color: #222; }
h1 { font-size: 1.4em; } h2 { font-size: 1.15em; margin-top: 1.6em; } h3 { font-size: 1em; }
table { border-collapse: collapse; margin: .5em 0; }
th, td { border: 1px solid #bbb; padding: .25em .6em; text-align: left; vertical-align: top; }
th { background: #eee; }
td.equal { background: #dff0d8; color: #1d5e1d; }
td.differs { background: #fcf0c8; color: #6b4d00; font-weight: bold; }
td.failed { background: #f6d3d3; color: #8a1414; font-weight: bold; }
td.none { color: #888; }
td a { color: inherit; }
td.value { font-family: monospace; white-space: pre-wrap; }
.summary span { margin-right: 1.2em; }
'''


def cell_text(cell):
    if cell['state'] == 'differs':
        return 'differs (%d)' % cell['count']
    return {'equal': 'equal', 'failed': 'failed'}.get(cell['state'], 'not compared')


def part_order(module, results):
    """The parts in snapshot order: as corvane-cli lists them, or without it on
    this node, as the hosts' drift results list their documents."""
    program = module.get_bin_path('corvane-cli')
    if program:
        try:
            return part_names(list_parts(program))
        except (OSError, ValueError, KeyError, TypeError, subprocess.SubprocessError):
            pass
    order = []
    for result in results.values():
        documents = result.get('documents') if isinstance(result, dict) else None
        order += [d for d in (documents if isinstance(documents, dict) else {}) if d not in order]
    return order


def build(results, failed_hosts, title, order):
    """The report: per host its status and a cell per document."""
    hosts, documents, sources = {}, set(), set()
    for host in sorted(set(results) | set(failed_hosts)):
        result = results.get(host)
        if isinstance(result, dict) and result.get('skipped'):
            continue
        result = result if isinstance(result, dict) else {}
        if result.get('src'):
            sources.add(result['src'])
        entry_documents = result.get('documents') or {}
        documents.update(entry_documents)
        if result.get('failed') or host in failed_hosts or not result:
            reason = result.get('msg') or ('it failed before its drift was taken' if not result else 'it failed')
            hosts[host] = dict(status='failed', reason=reason, differences=result.get('differences') or [])
        else:
            differences = result.get('differences') or []
            hosts[host] = dict(status='differs' if differences else 'equal', differences=differences,
                               identity_differences=result.get('identity_differences') or [],
                               documents=entry_documents)
    columns = ordered(documents, order)
    for host, entry in hosts.items():
        given = entry.pop('documents', {})
        cells = {}
        for name in columns:
            if entry['status'] == 'failed':
                cells[name] = dict(state='failed')
            elif name in given:
                cells[name] = dict(state=given[name].get('state'), count=given[name].get('count', 0))
            else:
                cells[name] = dict(state='none')
        entry['cells'] = cells
    summary = dict((s, sum(1 for e in hosts.values() if e['status'] == s)) for s in ('equal', 'differs', 'failed'))
    src = ', '.join(sorted(sources))
    return dict(time=datetime.datetime.utcnow().replace(microsecond=0).isoformat() + 'Z',
                title=title or ('Drift from %s' % src if src else 'Drift'),
                src=src, documents=columns, hosts=hosts, summary=summary)


def html_page(report):
    e = escape
    out = ['<!DOCTYPE html>', '<html lang="en"><head><meta charset="utf-8">',
           '<title>%s</title>' % e(report['title']), '<style>%s</style></head><body>' % STYLE,
           '<h1>%s</h1>' % e(report['title']),
           '<p>Taken %s. Each cell compares the controller with the source: <em>equal</em>, '
           '<em>differs (N)</em> with N differences, or <em>failed</em> when the controller could not be '
           'compared.</p>' % e(report['time'])]
    s = report['summary']
    out.append('<p class="summary"><span>%d host(s)</span><span>%d equal</span><span>%d differ</span>'
               '<span>%d failed</span></p>' % (len(report['hosts']), s['equal'], s['differs'], s['failed']))
    columns = report['documents'] or []
    out.append('<table id="drift"><thead><tr><th>Host</th>%s</tr></thead><tbody>'
               % ''.join('<th>%s</th>' % e(c) for c in columns))
    anchors = {}
    for i, host in enumerate(sorted(report['hosts'])):
        entry = report['hosts'][host]
        row = ['<tr><th>%s</th>' % e(host)]
        for j, name in enumerate(columns):
            cell = entry['cells'][name]
            text = e(cell_text(cell))
            if cell['state'] == 'differs':
                anchors[(host, name)] = 'd%d-%d' % (i, j)
                text = '<a href="#%s">%s</a>' % (anchors[(host, name)], text)
            elif cell['state'] == 'failed':
                text = '<a href="#f%d">%s</a>' % (i, text)
            row.append('<td class="%s" data-host="%s" data-document="%s">%s</td>'
                       % (e(cell['state']), e(host), e(name), text))
        out.append(''.join(row) + '</tr>')
    out.append('</tbody></table>')

    failed = [(i, h) for i, h in enumerate(sorted(report['hosts'])) if report['hosts'][h]['status'] == 'failed']
    if failed:
        out.append('<h2>Failed</h2><ul>')
        out += ['<li id="f%d"><strong>%s</strong>: %s</li>' % (i, e(h), e(report['hosts'][h]['reason']))
                for i, h in failed]
        out.append('</ul>')

    if anchors:
        out.append('<h2>Differences</h2>')
    for (host, name), anchor in sorted(anchors.items(), key=lambda item: item[1]):
        found = [d for d in report['hosts'][host]['differences'] if d.get('document') == name]
        out.append('<h3 id="%s">%s: %s, %d difference(s)</h3>' % (anchor, e(host), e(name), len(found)))
        out.append('<table class="differences"><thead><tr><th>Where</th><th>What</th><th>Change</th>'
                   '<th>Source</th><th>Controller</th></tr></thead><tbody>')
        for d in found:
            where = place(d) + (' (identity)' if d.get('identity') else '')
            change = d.get('change', '') + ('' if d.get('writable', True) else '; not written: %s' % d.get('notWritable', ''))
            out.append('<tr><td>%s</td><td>%s</td><td>%s</td><td class="value">%s</td><td class="value">%s</td></tr>'
                       % (e(where), e(str(d.get('field', ''))), e(change), e(shown(d.get('a'))), e(shown(d.get('b')))))
        out.append('</tbody></table>')
    identity = [(h, report['hosts'][h].get('identity_differences') or []) for h in sorted(report['hosts'])]
    identity = [(h, found) for h, found in identity if found]
    if identity:
        out.append('<h2>Identity codes</h2><p>Codes that identify one controller differ by design; '
                   'they are not counted above.</p><ul>')
        for host, found in identity:
            codes = '; '.join('%s: %s -> %s' % (place(d), shown(d.get('a')), shown(d.get('b'))) for d in found)
            out.append('<li><strong>%s</strong>: %s</li>' % (e(host), e(codes)))
        out.append('</ul>')
    out.append('</body></html>')
    return '\n'.join(out) + '\n'


def write(path, text):
    """Replaces path with text in one step."""
    scratch = path + '.new'
    with open(scratch, 'w', encoding='utf-8') as f:
        f.write(text)
    os.rename(scratch, path)


def main():
    module = AnsibleModule(
        argument_spec=dict(
            results=dict(type='dict', required=True),
            failed=dict(type='list', elements='str', default=[]),
            dest=dict(type='path', required=True),
            title=dict(type='str'),
        ),
        supports_check_mode=True,
    )
    dest = os.path.abspath(module.params['dest'])
    results = module.params['results']
    report = build(results, set(module.params['failed']), module.params['title'], part_order(module, results))
    paths = dict(json=os.path.join(dest, 'drift.json'), html=os.path.join(dest, 'drift.html'))
    if not module.check_mode:
        make_folder(dest)
        write(paths['json'], json.dumps(report, indent=1, sort_keys=True) + '\n')
        write(paths['html'], html_page(report))
    module.exit_json(changed=True, summary=report['summary'], report=report, **paths)


if __name__ == '__main__':
    main()
