"""python3 -m sigmesh.register: the command of sigmesh.registration (see its documentation)."""

import sys

from .registration import main

if __name__ == "__main__":
    sys.exit(main())
