"""python3 -m sigmesh.search: the command of sigmesh.shape_index (see its documentation)."""

import sys

from .shape_index import main

if __name__ == "__main__":
    sys.exit(main())
