"""Files written whole: a reader never meets one cut short by a failure or a full disk."""

import os
import tempfile


def write_whole(path, data, prefix):
    """Writes the bytes under a temporary name in the same folder (starting with `prefix`)
    that replaces `path` once they are all written."""
    folder = os.path.dirname(os.path.abspath(path))
    handle, temporary = tempfile.mkstemp(prefix=prefix, dir=folder)
    try:
        with os.fdopen(handle, "wb") as f:
            f.write(data)
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise
