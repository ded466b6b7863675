#!/usr/bin/python3
"""Reads SHD descriptor files written by sigmesh.

The reader is that of the sigmesh Python package (python/sigmesh/shd.py, also sigmesh.read_shd
and sigmesh.write_shd); this file loads it on its own, so it works without the compiled module:

    import shdfile
    shd = shdfile.read("out.shd")
    shd.descriptors      # float32 array, one row per point
    shd.header           # dict of the run's parameters, or None without -header
    shd.positions, shd.normals   # float32 arrays (P x 3), or None without -header

Run as a command it prints a summary of each file named on the command line.
"""

import importlib.util
import os
import sys
import types

_folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "python", "sigmesh")
# A bare package over the sources, for shd.py's own imports: the package's __init__ would
# load the compiled module.
_package = types.ModuleType("sigmesh_sources")
_package.__path__ = [_folder]
sys.modules[_package.__name__] = _package
_spec = importlib.util.spec_from_file_location("sigmesh_sources.shd",
                                               os.path.join(_folder, "shd.py"))
_shd = importlib.util.module_from_spec(_spec)
sys.modules[_spec.name] = _shd
_spec.loader.exec_module(_shd)

MAGIC, HEADER_SIZE, POINT_SIZE = _shd.MAGIC, _shd.HEADER_SIZE, _shd.POINT_SIZE
ShdError, ShdFile = _shd.ShdError, _shd.ShdFile
read, write, summary, main = _shd.read, _shd.write, _shd.summary, _shd.main

if __name__ == "__main__":
    sys.exit(main(sys.argv))
