# -*- coding: utf-8 -*-
# Copyright: Corvane developers
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import (absolute_import, division, print_function)
__metaclass__ = type


class ModuleDocFragment(object):
    # The options every module of the collection takes: where the controller is
    # and how corvane-cli reaches it.
    DOCUMENTATION = r'''
options:
  host:
    description:
      - The controller's IP address or host name.
      - Without it the link stored in I(data_file) (or a snapshot's C(config.mlb)) is used.
    type: str
  port:
    description:
      - The controller's TCP port for its command protocol.
    type: int
    default: 7734
  ftp_port:
    description:
      - The controller's FTP port, for the controller files.
    type: int
    default: 21
  access_code:
    description:
      - The controller's access code (its FTP password).
      - Handed to corvane-cli on a pipe, never on its command line or in a file.
      - Needed whenever a controller file is read or written (any part but C(config)); without it
        (or I(access_code_file)) such a task fails before anything is sent. corvane-cli never asks
        for it at a terminal.
      - The option is C(no_log), so Ansible masks any text of the task's result that equals or
        contains the code. A code such as C(0000) then blanks out every value holding those digits.
        The module arguments, with the code, also reach C(ANSIBLE_DEBUG) output and the
        C(AnsiballZ_*.py) files Ansible writes while the task runs. I(access_code_file) avoids all
        three.
      - Give either this or I(access_code_file).
    type: str
  access_code_file:
    description:
      - A file on the control node whose first line is the access code, handed to corvane-cli as
        C(--access-code-file). The code never becomes a module argument, so nothing is masked and
        no copy of it is made.
      - Keep the file private (mode 0600); an absolute path is best,
        as a relative one is taken from the folder C(ansible-playbook) runs in.
      - Give either this or I(access_code).
    type: path
    version_added: "1.1.0"
  data_file:
    description:
      - A configuration data file (C(.mlb)) whose stored link is used when I(host) is not given.
    type: path
  timeout:
    description:
      - Seconds to wait for each reply of the controller.
    type: int
    default: 5
  deadline:
    description:
      - Seconds the whole operation on the controller may take, counted from the module's start.
        When they pass, corvane-cli stops it as Ctrl+C does, once the exchange in progress has
        its reply or its I(timeout) (an upload in progress is put back, the controller logged
        off with C(LO) alone), nothing more is written, and the task fails; no limit when not
        given. A corvane-cli still running 10 s later is stopped.
      - Ansible's task C(timeout) is no substitute, as it gives up waiting for the module while
        corvane-cli goes on reading and writing the controller.
    type: float
  corvane_cli:
    description:
      - The corvane-cli program; by default the one found on PATH.
    type: path
requirements:
  - corvane-cli on the control node
notes:
  - Runs on the control node; use C(connection=local) and one inventory host per controller.
'''
