"""Modules that only some parts of the package need, with the Debian package to install."""

import importlib
import sys


def require(module, debian_package, user):
    """Imports `module` for `user` (a part of the package), or says what to install."""
    try:
        return importlib.import_module(module)
    except ImportError:
        raise ImportError(
            f"{user} needs {module.split('.')[0]}, which {sys.executable} (Python "
            f"{sys.version.split()[0]}) does not have: install the Debian package "
            f"{debian_package} (apt-get install {debian_package}) and use the system's "
            "python3 (/usr/bin/python3)") from None
