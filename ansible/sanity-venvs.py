#!/usr/bin/python3
"""Prepares ansible-test's sanity environments from Debian's packages.

ansible-test runs each sanity test in a virtual environment it fills from
PyPI, which a machine without that registry cannot reach. For the tests whose
requirements Debian packages (python3-voluptuous, python3-yaml, python3-jinja2,
python3-pycodestyle, yamllint), this makes the environment ansible-test would
look for, seeing the system's packages, and marks it complete so that
ansible-test uses it as it is.

usage: sanity-venvs.py TEST...   (prints the tests it prepared)
"""

import json
import os
import subprocess
import sys

from ansible_test._internal.config import SanityConfig  # noqa: F401  (loads ansible-test's own imports in order)
from ansible_test._internal.host_configs import NativePythonConfig
from ansible_test._internal.python_requirements import collect_requirements, PipInstall
from ansible_test._internal.util import version_to_str


def hash_pip_commands(commands):
    # The same function as ansible-test's, found where this version keeps it.
    from ansible_test._internal.commands.sanity import hash_pip_commands as ours
    return ours(commands)


def prepare(name, minimize=False):
    version = version_to_str(sys.version_info[:2])
    python = NativePythonConfig(version=version, path=sys.executable)
    commands = collect_requirements(python=python, controller=True, virtualenv=False, command=None, ansible=False,
                                    cryptography=False, coverage=False, minimize=minimize, sanity=name)
    label = 'sanity.%s' % name if commands else 'sanity'
    path = os.path.join(os.path.expanduser('~/.ansible/test/venv'), label, version, hash_pip_commands(commands))
    if os.path.exists(os.path.join(path, 'marker.txt')):
        return path
    subprocess.run([sys.executable, '-m', 'venv', '--system-site-packages', '--without-pip', path], check=True)
    with open(os.path.join(path, 'meta.install.json'), 'w') as f:
        f.write(json.dumps([c.serialize() for c in commands], indent=4))
    has_yaml = any(isinstance(c, PipInstall) and c.has_package('pyyaml') for c in commands)
    with open(os.path.join(path, 'meta.yaml.json'), 'w') as f:
        json.dump({'yaml': True, 'cloader': True} if has_yaml else None, f)
    with open(os.path.join(path, 'marker.txt'), 'w') as f:
        f.write('prepared from the system packages\n')
    return path


def main():
    for name in sys.argv[1:]:
        print('%s: %s' % (name, prepare(name, minimize=name.startswith('import.'))))


if __name__ == '__main__':
    main()
