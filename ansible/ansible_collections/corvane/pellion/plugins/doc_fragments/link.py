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
      - Needed whenever a controller file is read or written.
    type: str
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
      - Seconds the whole operation may take. When they pass, corvane-cli stops it as Ctrl+C does
        and the task fails; no limit when not given.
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
