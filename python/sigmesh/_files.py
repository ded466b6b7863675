"""Writing output files as the programs do: whole or not at all."""

import contextlib
import os
import stat
import tempfile


def umask():
    """The process's file mode mask (reading it means setting it, so it is set back)."""
    mask = os.umask(0o022)
    os.umask(mask)
    return mask


@contextlib.contextmanager
def replacing(path, suffix=".part"):
    """The name to write `path` through. A regular file, or one that does not exist yet, is
    written as a temporary file beside the file `path` names (symbolic links followed),
    whose name ends in `suffix`, and which replaces it when the block ends and is removed
    when it raises: a failed or interrupted write leaves the previous file as it was, and a
    reader never sees half a file. The file keeps the mode it had, or gets the one a plain
    create would give. Pipes and devices, which cannot be replaced, and a path beside which
    no file can be made (a missing folder), are written directly, so that the writer reports
    its own failure with the path."""
    target = os.path.realpath(path)
    try:
        existing = os.stat(target)
    except FileNotFoundError:
        existing = None
    temporary = None
    if existing is None or stat.S_ISREG(existing.st_mode):
        with contextlib.suppress(OSError):
            fd, temporary = tempfile.mkstemp(dir=os.path.dirname(target),
                                             prefix=f".{os.path.basename(target)}.",
                                             suffix=suffix)
            os.close(fd)
    if temporary is None:
        yield path
        return
    try:
        yield temporary
        os.chmod(temporary, stat.S_IMODE(existing.st_mode) if existing else 0o666 & ~umask())
        os.replace(temporary, target)
    except BaseException:
        with contextlib.suppress(OSError):
            os.unlink(temporary)
        raise


def write_whole(path, *chunks):
    """Writes the byte strings to `path` through replacing()."""
    with replacing(path) as name, open(name, "wb") as f:
        for chunk in chunks:
            f.write(chunk)


def mesh_writer(write_named):
    """Mesh.write through replacing(), from the writer of the compiled module, which writes
    the file it is given in place; the temporary file keeps the extension that chooses the
    format, and messages name the path given."""

    def write(self, path):
        try:
            target = os.fsdecode(path)
        except TypeError:
            target = ""
        extension = os.path.splitext(target)[1]
        if not extension or "\0" in target:
            return write_named(self, path)  # refused with the writer's own message
        with replacing(target, extension) as name:
            try:
                return write_named(self, name)
            except RuntimeError as error:
                raise RuntimeError(str(error).replace(name, target)) from None

    write.__doc__ = (write_named.__doc__ or "") + (
        "\nAn existing file is replaced only by the whole new one, as the programs replace "
        "theirs.\n")
    write.__name__ = write.__qualname__ = "write"
    return write


def refuse_input_as_output(output, inputs):
    """ValueError when `output` names the same file as one of `inputs` (kind: path, the path
    may be None), also through a link: writing it would destroy the input."""
    for kind, path in inputs.items():
        with contextlib.suppress(OSError, TypeError):
            if path is not None and os.path.samefile(output, path):
                raise ValueError(f"The output {output} is the {kind} file {path}: refusing "
                                 "to overwrite an input")
