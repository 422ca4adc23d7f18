# -*- coding: utf-8 -*-
# Copyright: Corvane developers
# GNU General Public License v3.0+ (see https://www.gnu.org/licenses/gpl-3.0.txt)
"""The differences `corvane-cli compare --json` lists, in words for people:
commit messages and reports."""

from __future__ import (absolute_import, division, print_function)
__metaclass__ = type


def shown(value):
    """A value on one line: control characters as \\xHH, \\n, \\t, a backslash doubled."""
    if value is None:
        return ''
    out = []
    for c in str(value):
        if c == '\\':
            out.append('\\\\')
        elif c == '\n':
            out.append('\\n')
        elif c == '\t':
            out.append('\\t')
        elif ord(c) < 0x20 or ord(c) == 0x7f:
            out.append('\\x%02X' % ord(c))
        else:
            out.append(c)
    return ''.join(out)


def place(d):
    """Where a difference is: a code with its directory, or a line or item of a file."""
    if d.get('document') == 'config':
        return 'dir %s, %s' % (d.get('directory'), d.get('description') or d.get('code'))
    key = d.get('key') or ''
    if d.get('keyA') and d.get('keyB') and d.get('keyA') != d.get('keyB'):
        key = '%s -> %s' % (d['keyA'], d['keyB'])
    return '%s %s' % (d.get('controllerFile') or d.get('document'), key) if key else (d.get('controllerFile') or '')


def line(d):
    """One difference on one line, old value first."""
    text = '%s: %s: %s %s: %s -> %s' % (
        d.get('document'), place(d), d.get('field'), d.get('change'), shown(d.get('a')), shown(d.get('b')))
    if d.get('identity'):
        text += ' (identity)'
    return text


def what_changed(differences):
    """The changed codes (by description) and controller files, each named once, in order."""
    names = []
    for d in differences:
        if d.get('document') == 'config':
            name = d.get('description') or str(d.get('code'))
        else:
            name = d.get('controllerFile') or d.get('document')
        if name and name not in names:
            names.append(name)
    return names


def by_document(differences, order=()):
    """The differences grouped per document, documents in `order` (the parts
    as corvane-cli lists them)."""
    grouped = {}
    for d in differences:
        grouped.setdefault(d.get('document') or '?', []).append(d)
    return dict((k, grouped[k]) for k in ordered(grouped, order))


def ordered(documents, order=()):
    """The documents in `order`, then any others by name."""
    known = [d for d in order if d in documents]
    return known + sorted(d for d in documents if d not in order)
