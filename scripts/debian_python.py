"""Runs a script again under Debian's own python3 when the python3 that
started it lacks Debian's modules.

A Python version manager (pyenv, conda) earlier on the PATH makes `python3`
an interpreter without python3-gemmi and python3-scipy, which Debian
installs for /usr/bin/python3 alone; the scripts' commands, written with a
bare `python3`, then work as written, as they do in a virtual environment
made without Debian's packages. Where /usr/bin/python3 itself is running,
nothing happens and the import reports the module missing
(chains.require_debian_module).
"""

import importlib.util
import os
import sys

DEBIAN_PYTHON = "/usr/bin/python3"


def has_module(name):
    try:
        return importlib.util.find_spec(name) is not None
    except ImportError:  # a parent package missing
        return False


def rerun_where_missing(*modules):
    """Replaces this process by the same command under Debian's python3 when
    one of modules (top-level names) cannot be imported here; returns
    otherwise."""
    if all(has_module(m) for m in modules):
        return
    if not os.access(DEBIAN_PYTHON, os.X_OK):
        return
    if os.path.realpath(sys.executable) == os.path.realpath(DEBIAN_PYTHON) and sys.prefix == sys.base_prefix:
        return  # Debian's own lacks them (a virtual environment on it does not count): no loop
    # The command as given (interpreter options, -m, the script path relative
    # to the unchanged working folder), its interpreter swapped.
    argv = getattr(sys, "orig_argv", None) or [sys.executable] + sys.argv
    sys.stdout.flush()
    sys.stderr.flush()
    os.execv(DEBIAN_PYTHON, [DEBIAN_PYTHON] + argv[1:])
