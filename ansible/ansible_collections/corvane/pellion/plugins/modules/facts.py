#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: Corvane developers
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

DOCUMENTATION = r'''
---
module: facts
short_description: Gather facts about a Pellion.net controller
version_added: "1.1.0"
description:
  - Returns C(ansible_facts.pellion) with the controller's firmware, its MAC address and Position ID, its link, its
    clock skew against the control node, and the controller files it holds with their sizes and CRC-32s.
  - Writes nothing to the controller. The codes and the firmware CRC are asked one request each with
    C(corvane-cli send), which runs no contact (a contact writes back a code to test program-mode access); the files
    are listed by downloading them into a temporary folder with C(corvane-cli snapshot), one FTP login.
options:
  files:
    description:
      - List the controller files. They are read over FTP, which needs the access code (I(access_code) or
        I(access_code_file)); without one the task fails before contacting the controller.
      - Set to C(false) for the other facts alone, without an access code.
    type: bool
    default: true
extends_documentation_fragment:
  - corvane.pellion.link
attributes:
  check_mode:
    support: full
    description: The facts are gathered as in a normal run; nothing is ever written.
  diff_mode:
    support: none
    description: Nothing changes, so there is no diff.
notes:
  - I(host) or I(data_file) must name the controller.
  - The clock is read as the codes 101 Date and 102 Time (one request each, the date asked again after the time to
    catch a midnight in between). The controller gives whole seconds and no time zone; the skew is the controller's
    time less the control node's local time at the middle of the request for 102 Time, taking the controller's second
    as half over, so it is good to I(clock_skew_precision) seconds (half a second plus half the request's round trip).
    A controller set to another time zone than the control node shows the zones' offset as skew.
seealso:
  - module: corvane.pellion.values
author:
  - Corvane developers (@corvane)
'''

EXAMPLES = r'''
- name: Gather the controller's facts
  corvane.pellion.facts:
    host: "{{ ansible_host }}"
    access_code: "{{ pellion_access_code }}"

- name: Warn about controller clocks more than a minute off
  ansible.builtin.debug:
    msg: "{{ inventory_hostname }} is {{ ansible_facts.pellion.clock_skew }} s off"
  when: ansible_facts.pellion.clock_skew | abs > 60

- name: The firmware and identity only, without an access code
  corvane.pellion.facts:
    host: "{{ ansible_host }}"
    files: false
'''

RETURN = r'''
ansible_facts:
  description: The facts, under C(pellion).
  returned: always
  type: complex
  contains:
    pellion:
      description: The controller's facts.
      type: complex
      contains:
        firmware_crc:
          description: The firmware's CRC as C(GP) answers it, eight hexadecimal digits.
          type: str
          sample: DF69BBA8
        firmware_revision:
          description: The firmware revision of that CRC; null for a firmware this collection does not know.
          type: float
          sample: 0.03
        mac_address:
          description: Code 103 Unit MAC Address.
          type: str
          sample: "00:1B:7A:00:00:01"
        position_id:
          description: Code 121 Position ID, without trailing blanks.
          type: str
        link:
          description:
            - The link used, C(port) being C(TCP/IP) or C(COMn), C(address) the IP address (or a serial link's
              controller address); C(tcp_port) and C(ftp_port) on TCP/IP.
          type: dict
          sample: {port: TCP/IP, address: 10.1.4.20, tcp_port: 7734, ftp_port: 21}
        controller_time:
          description: The controller's date and time as read, C(YYYY-MM-DDTHH:MM:SS) without a zone.
          type: str
        clock_skew:
          description: Seconds the controller's clock is ahead of the control node's local time (negative when behind).
          type: float
        clock_skew_precision:
          description: How far I(clock_skew) may be off, in seconds.
          type: float
        files:
          description:
            - One entry per controller file of the CONFIG folder (EQUATION.CFG, TRANSRPT.CFG, PROVERPT.CFG,
              USERDISP.CFG, LANGUAGE.CFG, CARDDATA.CFG), with C(name), C(present), and for a present one C(size)
              in bytes and C(crc32) (eight hexadecimal digits) of the file as the controller holds it.
            - Not returned when I(files) is false.
          type: list
          elements: dict
          sample: [{name: EQUATION.CFG, present: true, size: 303, crc32: 5F8FCA69}]
'''

import datetime
import json
import os
import re
import time

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.corvane.pellion.plugins.module_utils.corvane_cli import (
    CorvaneCli, EXIT_OK, EXIT_EXCEPTIONS, link_argument_spec, messages)
from ansible_collections.corvane.pellion.plugins.module_utils.parts import file_part_names
from ansible_collections.corvane.pellion.plugins.module_utils.pellion_values import Deadline, Scratch, new_file

# The firmware revisions corvane-cli knows by the CRC GP answers ("Revision:" of contact).
FIRMWARE_REVISIONS = {
    '34A6D277': 0.00,
    'BB1C1A88': 0.01,
    'EB85BEA3': 0.02,
    'DF69BBA8': 0.03,
}


class Requests(object):
    """Single requests with corvane-cli send: the link options send takes, and a
    file naming the link when no host is given."""

    def __init__(self, module, cli, link_file, deadline):
        self.module, self.cli, self.link_file, self.deadline = module, cli, link_file, deadline
        params = module.params
        self.args = ['--timeout', str(params['timeout'] * 1000)]
        if params['host']:
            self.args += ['--tcp', '%s:%d' % (params['host'], params['port'])]

    def reply(self, command):
        """The reply's text after its echo of the command; fails on a rejection or no reply."""
        self.deadline.before_contact('"%s" was sent' % command)
        rc, out, err = self.cli.run(['send', self.link_file, command] + self.args, with_link=False)
        if rc != EXIT_OK:
            self.module.fail_json(msg='%s: %s' % (command, ' '.join(messages(out + '\n' + err))), rc=rc)
        text = out.rstrip('\r\n')
        if text == command or text.startswith(command + ' '):
            return text[len(command) + 1:]
        self.module.fail_json(msg='%s: the controller answered "%s"' % (command, text))

    def timed(self, command):
        """The reply, and the control node's time before and after the request."""
        before = time.time()
        text = self.reply(command)
        return text, before, time.time()


def controller_clock(date, clock):
    for pattern in ('%m/%d/%y %H:%M:%S', '%m/%d/%Y %H:%M:%S', '%m/%d/%y %H:%M', '%m/%d/%Y %H:%M'):
        try:
            return datetime.datetime.strptime('%s %s' % (date, clock), pattern)
        except ValueError:
            continue
    return None


def read_clock(module, requests):
    date = requests.reply('PV SY 101')
    clock, before, after = requests.timed('PV SY 102')
    if requests.reply('PV SY 101') != date:
        # Midnight passed between the two requests: the time again, of the new date.
        date = requests.reply('PV SY 101')
        clock, before, after = requests.timed('PV SY 102')
    when = controller_clock(date, clock)
    if when is None:
        module.warn('the controller\'s date "%s" and time "%s" are not in a form this module reads' % (date, clock))
        return dict(controller_time=None, clock_skew=None, clock_skew_precision=None)
    middle = (before + after) / 2
    local = datetime.datetime.fromtimestamp(middle)
    # The controller's whole second is taken as half over.
    skew = (when - local).total_seconds() + 0.5
    return dict(controller_time=when.isoformat(), clock_skew=round(skew, 3),
                clock_skew_precision=round(0.5 + (after - before) / 2, 3))


def controller_files(module, cli, link_file, scratch, deadline):
    """The file parts snapshot into a scratch folder: its manifest."""
    folder = scratch.file('files')
    deadline.before_contact('the files were listed')
    rc, result, err = cli.run_json(['snapshot', link_file, folder, '--only', ','.join(file_part_names(cli.parts()))],
                                   allowed=(EXIT_OK, EXIT_EXCEPTIONS))
    with open(os.path.join(folder, 'manifest.json')) as f:
        return json.load(f)


def main():
    argument_spec = link_argument_spec()
    argument_spec.update(files=dict(type='bool', default=True))
    module = AnsibleModule(argument_spec=argument_spec, supports_check_mode=True)
    params = module.params
    if not params['host'] and not params['data_file']:
        module.fail_json(msg='give host (or data_file) to name the controller')
    if params['files'] and params['access_code'] is None and not params.get('access_code_file'):
        module.fail_json(msg='listing the controller files needs the access code: give access_code or '
                             'access_code_file, or files: false')
    cli = CorvaneCli(module)
    deadline = Deadline(module)
    scratch = Scratch()
    try:
        link_file = params['data_file'] or new_file(cli, scratch.file('link.mlb'))
        facts = gather(module, cli, link_file, scratch, deadline)
    finally:
        scratch.close()
    module.exit_json(changed=False, ansible_facts=dict(pellion=facts))


def gather(module, cli, link_file, scratch, deadline):
    params = module.params
    requests = Requests(module, cli, link_file, deadline)
    facts = {}
    if params['files']:
        manifest = controller_files(module, cli, link_file, scratch, deadline)
        crc = manifest.get('firmwareCrc')
        link = manifest.get('link', {})
        facts['files'] = [dict(name=f['controllerFile'], present=f['present'],
                               size=f['image']['size'] if f['present'] else None,
                               crc32=f['image']['crc32'] if f['present'] else None)
                          for f in manifest.get('files', [])]
    else:
        crc = requests.reply('GP')
        rc, out, err = cli.run(['link', link_file, '--json'], with_link=False)
        link = json.loads(out) if rc == EXIT_OK else {}
        if params['host']:
            link = dict(port='TCP/IP', address=params['host'], tcpPort=params['port'])
    crc = (crc or '').upper()
    facts['firmware_crc'] = crc
    facts['firmware_revision'] = FIRMWARE_REVISIONS.get(crc)
    facts['link'] = dict((re.sub(r'([A-Z])', lambda m: '_' + m.group(1).lower(), k), v) for k, v in link.items())
    if facts['link'].get('port') == 'TCP/IP':
        facts['link'].setdefault('tcp_port', params['port'])
        facts['link'].setdefault('ftp_port', params['ftp_port'])
    facts['mac_address'] = requests.reply('PV SY 103')
    facts['position_id'] = requests.reply('PV SY 121').rstrip()
    facts.update(read_clock(module, requests))
    return facts


if __name__ == '__main__':
    main()
