# -*- coding: utf-8 -*-
# Copyright: Corvane developers
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)
"""The parts of a snapshot as corvane-cli lists them (`corvane-cli parts --json`),
in snapshot order: each a dict with name, documentFile, extension, pattern and,
for a controller file, controllerFile and document. The modules keep no list
of their own."""

from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

import json
import os
import subprocess


def list_parts(program):
    """The parts corvane-cli at `program` lists; raises OSError, ValueError or
    subprocess.SubprocessError when it does not answer with them."""
    done = subprocess.run([program, 'parts', '--json'], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=dict(os.environ, LC_ALL='C.UTF-8'), timeout=60, check=True)
    parts = json.loads(done.stdout.decode('utf-8'))['parts']
    if not isinstance(parts, list) or not all(isinstance(p, dict) and p.get('name') for p in parts):
        raise ValueError('corvane-cli parts --json lists no parts')
    return parts


def part_names(parts):
    return [p['name'] for p in parts]


def file_part_names(parts):
    """The parts that are controller files (all but the configuration), read over FTP."""
    return [p['name'] for p in parts if p.get('controllerFile')]


def _by_extension(part):
    return part['pattern'].startswith('*.')


def parts_of_file(parts, path):
    """The parts a document or controller file may hold, by its name: a
    controller file's name (any case, a prefix allowed), a document's extension
    (any case; a layout two parts share gives both), or the name a snapshot
    gives a document told by its content ("cards.txt", a prefix allowed)."""
    name = os.path.basename(path)
    for p in parts:
        if p.get('controllerFile') and name.upper().endswith(p['controllerFile'].upper()):
            return [p['name']]
    extension = os.path.splitext(name)[1][1:].lower()
    found = [p['name'] for p in parts if _by_extension(p) and p['extension'] == extension]
    return found or [p['name'] for p in parts if not _by_extension(p) and name.lower().endswith(p['pattern'].lower())]


def _unique(items):
    out = []
    for item in items:
        if item not in out:
            out.append(item)
    return out


def diff_patterns(parts):
    """The file patterns git's diff driver is set for: documents by extension,
    controller files, then documents by name."""
    return (_unique(p['pattern'] for p in parts if _by_extension(p))
            + _unique('*' + os.path.splitext(p['controllerFile'])[1] for p in parts if p.get('controllerFile'))
            + _unique(p['pattern'] for p in parts if not _by_extension(p)))


def unknown_parts(parts, wanted):
    """A choice's message when `wanted` names a part there is not, else None."""
    known = part_names(parts)
    missing = [w for w in wanted or [] if w not in known]
    if not missing:
        return None
    return 'value of only must be one or more of: %s. Got no match for: %s' % (', '.join(known), ', '.join(missing))
