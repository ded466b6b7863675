"""Shape search: the meshes (and point clouds) of a collection most like a given one.

    python3 -m sigmesh.search index FOLDER... -o INDEX
    python3 -m sigmesh.search query INDEX MESH [-k 10]

Every mesh is described once, by one descriptor about its centroid that does not change
when the shape turns or is scaled (type 1 of unit length at the derived radius; a cloud's
centroid and radius are those of its points), and the index file keeps these rows with the
meshes' paths. A query prints the nearest meshes by
Euclidean distance between the rows, nearest first.
"""

import argparse
import os
import struct
import sys
import tempfile
import zlib

import numpy as np

from ._files import write_whole
from .descriptors import is_cloud_path, read_surface

MAGIC = b"SIGMESH-INDEX\0\0\0"
VERSION = 1
# Global shape: type 1 at the derived radius, unit length, so that neither pose nor size
# changes a mesh's row.
OPTIONS = dict(descriptor=1, nshells=32, bandwidth=16, normalize=1)
# Above this many meshes the collection is described on the batch's cluster.
BATCH_MESHES = 200

_HEAD = struct.Struct("<16sIiiiiqi")  # magic, version, 4 options, rows, values per row


class SearchIndexError(ValueError):
    """An index file that cannot be read: another version, damaged, or not an index."""


class SearchIndex:
    """Rows of global descriptors, one per mesh, with the meshes' paths."""

    def __init__(self, paths, rows, options=None):
        self.paths = [str(p) for p in paths]
        self.rows = np.ascontiguousarray(rows, np.float32)
        self.options = dict(OPTIONS if options is None else options)
        if self.rows.ndim != 2 or len(self.rows) != len(self.paths):
            raise ValueError(f"{len(self.paths)} paths for rows of shape {self.rows.shape}")

    def write(self, path):
        """Writes the index file, under a temporary name that replaces `path` when whole."""
        o = self.options
        body = _HEAD.pack(MAGIC, VERSION, o["descriptor"], o["nshells"], o["bandwidth"],
                          o["normalize"], len(self.paths), self.rows.shape[1])
        for name in self.paths:
            encoded = os.fsencode(name)
            body += struct.pack("<I", len(encoded)) + encoded
        body += self.rows.astype("<f4").tobytes()
        body += struct.pack("<I", zlib.crc32(body))
        write_whole(path, body)

    @classmethod
    def read(cls, path):
        """Reads an index file; SearchIndexError when it is of another version or damaged."""
        with open(path, "rb") as f:
            data = f.read()
        name = os.fspath(path)
        if len(data) < _HEAD.size + 4 or data[:16] != MAGIC:
            raise SearchIndexError(f"{name} is not a sigmesh search index")
        magic, version, descriptor, nshells, bandwidth, normalize, count, width = \
            _HEAD.unpack_from(data)
        if version != VERSION:
            raise SearchIndexError(f"{name} is a search index of version {version}; this "
                                   f"sigmesh reads version {VERSION}: build the index again")
        (stored,) = struct.unpack_from("<I", data, len(data) - 4)
        if zlib.crc32(data[:-4]) != stored:
            raise SearchIndexError(f"{name} is damaged (its checksum does not match): build "
                                   f"the index again")
        offset, paths = _HEAD.size, []
        try:
            for _ in range(count):
                (length,) = struct.unpack_from("<I", data, offset)
                paths.append(os.fsdecode(data[offset + 4:offset + 4 + length]))
                offset += 4 + length
            rows = np.frombuffer(data, "<f4", count * width, offset).reshape(count, width)
        except (struct.error, ValueError):
            raise SearchIndexError(f"{name} is damaged (its records are cut short)") from None
        if offset + 4 * count * width + 4 != len(data) or not np.isfinite(rows).all():
            raise SearchIndexError(f"{name} is damaged (its records do not fit its length)")
        options = dict(descriptor=descriptor, nshells=nshells, bandwidth=bandwidth,
                       normalize=normalize)
        return cls(paths, rows.copy(), options)

    def query(self, mesh, k=10):
        """The k nearest meshes to `mesh` (a sigmesh.Mesh or Cloud, or a mesh or cloud
        file): a list of (path, distance), nearest first."""
        if not len(self.paths):
            return []
        row = describe_shape(mesh, self.options)
        distances = np.linalg.norm(self.rows - row[None], axis=1)
        order = np.argsort(distances, kind="stable")[:max(int(k), 0)]
        return [(self.paths[i], float(distances[i])) for i in order]


def describe_shape(mesh, options=OPTIONS):
    """The global descriptor row of one mesh or cloud (a sigmesh.Mesh or Cloud, an (N, 3)
    array of a cloud's points, or a mesh or cloud file)."""
    from . import describe
    if isinstance(mesh, (str, bytes, os.PathLike)):
        mesh = read_surface(mesh)
    return describe(mesh, **options)[0]


def find_shapes(inputs):
    """The mesh and cloud files of the inputs, in order, each once: find_meshes's files, and
    the .xyz and .pts clouds given or in the folders given."""
    from .batch import find_meshes
    found = []
    for item in map(os.fspath, inputs):
        if is_cloud_path(item) and not os.path.isdir(item):
            if not os.path.isfile(item):
                raise FileNotFoundError(f"No such file or folder: {item}")
            found.append(item)
            continue
        found += find_meshes([item])
        if os.path.isdir(item):
            for folder, subfolders, files in os.walk(item):
                subfolders.sort()
                found += [os.path.join(folder, n) for n in sorted(files) if is_cloud_path(n)]
    unique = {}
    for path in found:
        unique.setdefault(os.path.realpath(path), path)
    return list(unique.values())


def build_index(inputs, *, batch=None, workers=None, progress=False):
    """A SearchIndex of every mesh and cloud of the inputs (files, folders and list files, as
    the batch takes them, and .xyz or .pts clouds). batch: describe the meshes on the batch's
    cluster (None: for more than 200 files); clouds are described here. A file that cannot
    be described is left out with a message on standard error."""
    from .batch import describe_collection
    from .shd import read as read_shd
    shapes = find_shapes(inputs)
    if batch is None:
        batch = len(shapes) > BATCH_MESHES
    found, alone = {}, [path for path in shapes if is_cloud_path(path)]
    if batch:
        meshes = [path for path in shapes if not is_cloud_path(path)]
        with tempfile.TemporaryDirectory() as folder:
            for outcome in describe_collection(meshes, folder, workers=workers, progress=progress,
                                               **OPTIONS):
                if outcome["status"] != "failed":
                    found[outcome["mesh"]] = read_shd(outcome["output"]).descriptors[0]
                elif outcome["message"].startswith("Mesh has no faces"):
                    alone.append(outcome["mesh"])  # a cloud in a mesh format
                else:
                    print(f"sigmesh.search: {outcome['mesh']}: {outcome['message']}",
                          file=sys.stderr)
    else:
        alone = shapes
    for path in alone:
        try:
            found[path] = describe_shape(path)
        except (OSError, RuntimeError, ValueError) as error:
            print(f"sigmesh.search: {path}: {error}", file=sys.stderr)
    paths = [path for path in shapes if path in found]
    rows = [found[path] for path in paths]
    width = rows[0].shape[0] if rows else OPTIONS["nshells"] * OPTIONS["bandwidth"]
    return SearchIndex(paths, np.array(rows, np.float32).reshape(len(rows), width))


def main(argv=None):
    parser = argparse.ArgumentParser(prog="python3 -m sigmesh.search",
                                     description="Finds the meshes of a collection most like one.")
    commands = parser.add_subparsers(dest="command", required=True)
    index = commands.add_parser("index", help="describe a collection into an index file")
    index.add_argument("inputs", nargs="+", help="mesh and cloud files, folders and list files")
    index.add_argument("-o", "--output", required=True, help="the index file")
    index.add_argument("--workers", type=int, help="batch worker processes (large collections)")
    query = commands.add_parser("query", help="the nearest meshes of an index to one mesh")
    query.add_argument("index", help="the index file")
    query.add_argument("mesh", help="the mesh or cloud to look for")
    query.add_argument("-k", type=int, default=10, help="how many to print (10)")
    args = parser.parse_args(argv)
    try:
        if args.command == "index":
            built = build_index(args.inputs, workers=args.workers)
            built.write(args.output)
            print(f"{len(built.paths)} meshes in {args.output}")
        else:
            if args.k < 1:
                raise ValueError(f"Invalid count: {args.k} (use at least 1)")
            for path, distance in SearchIndex.read(args.index).query(args.mesh, args.k):
                print(f"{distance:.6g} {path}")
    except (OSError, ValueError) as error:
        print(f"sigmesh.search: {error}", file=sys.stderr)
        return 1
    except RuntimeError as error:
        print(f"sigmesh.search: {error}", file=sys.stderr)
        return 255
    return 0


if __name__ == "__main__":
    sys.exit(main())
