# Test helper: every task result per host, as JSON, into $PELLION_RESULTS.
from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

import json
import os

from ansible.plugins.callback import CallbackBase


class CallbackModule(CallbackBase):
    CALLBACK_VERSION = 2.0
    CALLBACK_TYPE = 'aggregate'
    CALLBACK_NAME = 'pellion_results'
    CALLBACK_NEEDS_ENABLED = False

    def __init__(self):
        super(CallbackModule, self).__init__()
        self.results = []

    def _keep(self, result, **kwargs):
        self.results.append(dict(host=result._host.get_name(), task=result._task.get_name(),
                                 result=result._result))

    v2_runner_on_ok = v2_runner_on_failed = v2_runner_on_skipped = _keep

    def v2_playbook_on_stats(self, stats):
        if os.environ.get('PELLION_RESULTS'):
            with open(os.environ['PELLION_RESULTS'], 'w') as f:
                json.dump(self.results, f, default=str)
