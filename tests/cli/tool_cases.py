"""What the command-line tests of report, compare, ab and history share:
qxcam run as a user runs it, and the check of a refusal.

Environment: QXCAM_TOOL (the qxcam executable).
"""

import os
import subprocess

TOOL = os.environ.get("QXCAM_TOOL", "qxcam")


def run(*args, cwd=None, timeout=600):
    return subprocess.run([TOOL, *[str(a) for a in args]], capture_output=True, text=True,
                          timeout=timeout, cwd=cwd)


def check_refused(case, result, words=()):
    """`result` is a refusal: exit status 2 and one line on stderr holding
    every word. Returns the line."""
    case.assertEqual(result.returncode, 2, result.stdout[:500] + result.stderr[:500])
    lines = result.stderr.splitlines()
    case.assertEqual(len(lines), 1, result.stderr[:500])
    for word in words:
        case.assertIn(word, lines[0])
    return lines[0]
