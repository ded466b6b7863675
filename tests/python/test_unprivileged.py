"""The programs run as an ordinary user, where permissions bind as they do for users (the
suite itself often runs as root, for whom every permission check passes): a read-only
output is refused, never replaced; a folder without write permission gets nothing; an
input without read permission fails with a message. Each case keeps every file as it was."""

import os
import shutil
import subprocess
import unittest

from support import KNOT, SIGMESH, SIGMESH_POINTS, ScratchTest

SIGMESH_GRID = os.environ.get("SIGMESH_GRID_BINARY")
NOBODY = 65534


def as_user_prefix():
    """The command prefix that runs a program as an unprivileged user, or None."""
    if os.geteuid() != 0:
        return []
    setpriv = shutil.which("setpriv")
    if not setpriv:
        return None
    return [setpriv, f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"]


PREFIX = as_user_prefix()
# Each program with the extension of its output.
PROGRAMS = [(SIGMESH, ".shd"), (SIGMESH_POINTS, ".pts"), (SIGMESH_GRID, ".map")]


@unittest.skipIf(PREFIX is None, "running as root without setpriv: no way to drop privileges")
class UnprivilegedTest(ScratchTest):
    def setUp(self):
        super().setUp()
        os.chmod(self.dir, 0o755)
        # A folder the user owns and one it may only read.
        self.own = self.path("own")
        os.mkdir(self.own)
        self.locked = self.path("locked")
        os.mkdir(self.locked, 0o555)
        self.mesh = self.path("knot.off")
        shutil.copyfile(KNOT, self.mesh)
        os.chmod(self.mesh, 0o644)
        if os.geteuid() == 0:
            os.chown(self.own, NOBODY, NOBODY)

    def run_as_user(self, args):
        return subprocess.run(PREFIX + args, capture_output=True, text=True, timeout=60)

    def snapshot(self):
        """Every file under the scratch folder with its bytes and mode."""
        files = {}
        for folder, _, names in os.walk(self.dir):
            for name in names:
                path = os.path.join(folder, name)
                with open(path, "rb") as f:
                    files[path] = (f.read(), os.stat(path).st_mode)
        return files

    def test_refusals_keep_every_file(self):
        for program, extension in PROGRAMS:
            name = os.path.basename(program)
            read_only = os.path.join(self.own, "read-only" + extension)
            with open(read_only, "w") as f:
                f.write("an earlier output\n")
            os.chmod(read_only, 0o444)
            if os.geteuid() == 0:
                os.chown(read_only, NOBODY, NOBODY)
            unreadable = os.path.join(self.own, "unreadable.off")
            shutil.copyfile(KNOT, unreadable)
            os.chmod(unreadable, 0)
            cases = [
                ("read-only output", [self.mesh, read_only], read_only),
                ("folder without write permission",
                 [self.mesh, os.path.join(self.locked, "out" + extension)], self.locked),
                ("unreadable input", [unreadable, os.path.join(self.own, "out" + extension)],
                 unreadable),
            ]
            for label, args, named in cases:
                with self.subTest(program=name, case=label):
                    before = self.snapshot()
                    result = self.run_as_user([program] + args)
                    self.assertEqual(result.returncode, 255, result.stderr)
                    self.assertIn(named, result.stderr)
                    self.assertEqual(self.snapshot(), before)
                    self.assertEqual(os.listdir(self.locked), [])
            os.remove(read_only)
            os.remove(unreadable)

    def test_the_user_can_write_where_it_may(self):
        for program, extension in PROGRAMS:
            out = os.path.join(self.own, "out" + extension)
            result = self.run_as_user([program, self.mesh, out])
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertGreater(os.path.getsize(out), 0)
            os.remove(out)


if __name__ == "__main__":
    unittest.main()
