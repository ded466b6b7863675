"""Descriptors of whole mesh collections, on a Dask cluster (one machine or many).

    python3 -m sigmesh.batch INPUTS... -o OUTDIR [sigmesh options]
                             [--scheduler ADDRESS | --workers N] [--chunk-points K]

INPUTS are mesh files, folders (searched, with their subfolders, for every mesh extension
the library reads) and text files that list paths, one per line. Every mesh gets one SHD
file in OUTDIR, named after it, with the bytes `sigmesh MESH OUT.shd [options]` writes.
From Python: describe_collection(paths, outdir, client=None, **options).
"""

import argparse
import contextlib
import json
import os
import sys
import tempfile
import time

import numpy as np

from . import _core
from .descriptors import options_of, run
from .points import RECORD_SIZE, points_of_bytes
from .shd import file_size, header_bytes, record_bytes

MESH_EXTENSIONS = (".off", ".ply", ".obj", ".ray", ".stl", ".wrl", ".cat", ".ifs")
LOG_NAME = "batch-log.jsonl"


def is_mesh_path(path):
    return os.path.splitext(path)[1].lower() in MESH_EXTENSIONS


def find_meshes(inputs):
    """The mesh files of the inputs, in order, each once: files as given, folders searched
    (sorted, with their subfolders), and list files (any other file) read as one path a
    line, relative paths taken from the list's folder; blank lines and lines starting with
    '#' are skipped. A folder in a list is searched too. OSError for an input that is not
    there."""
    found, seen = [], set()

    def add(path):
        key = os.path.realpath(path)
        if key not in seen:
            seen.add(key)
            found.append(path)

    def visit(path, listed):
        if os.path.isdir(path):
            for folder, subfolders, files in os.walk(path):
                subfolders.sort()
                for name in sorted(files):
                    if is_mesh_path(name):
                        add(os.path.join(folder, name))
        elif is_mesh_path(path) or listed:
            add(path)  # a listed path is a mesh, whatever its name; a missing one fails alone
        elif os.path.isfile(path):
            base = os.path.dirname(path)
            with open(path) as f:
                for line in f:
                    line = line.strip()
                    if line and not line.startswith("#"):
                        visit(os.path.join(base, line), True)
        else:
            raise FileNotFoundError(f"No such file or folder: {path}")

    for path in inputs:
        visit(os.fspath(path), False)
    return found


def output_names(meshes):
    """The SHD file name of each mesh: its name with .shd for the extension; a name taken
    by an earlier mesh (equal names in other folders, or other formats) gets ~2, ~3, ..."""
    names, taken = [], set()
    for path in meshes:
        stem = os.path.splitext(os.path.basename(path))[0]
        name, k = stem + ".shd", 1
        while name in taken:
            k += 1
            name = f"{stem}~{k}.shd"
        taken.add(name)
        names.append(name)
    return names


def points_for(mesh_path, points):
    """The points file of a mesh: `points` itself when it is a file; in a folder, the file
    whose name without extension is the mesh's; None for the default point."""
    if points is None:
        return None
    if not os.path.isdir(points):
        return points
    stem = os.path.splitext(os.path.basename(mesh_path))[0]
    matches = sorted(n for n in os.listdir(points)
                     if os.path.splitext(n)[0] == stem and os.path.isfile(os.path.join(points, n)))
    return os.path.join(points, matches[0]) if matches else None


@contextlib.contextmanager
def _captured_output():
    """What the library prints on standard output and error meanwhile, as text: readers
    report their reasons there."""
    text = []
    with tempfile.TemporaryFile() as capture:
        sys.stdout.flush()
        sys.stderr.flush()
        saved = [os.dup(1), os.dup(2)]
        try:
            os.dup2(capture.fileno(), 1)
            os.dup2(capture.fileno(), 2)
            yield text
        finally:
            os.dup2(saved[0], 1)
            os.dup2(saved[1], 2)
            for fd in saved:
                os.close(fd)
            capture.seek(0)
            text.append(capture.read().decode(errors="replace"))


def _read_from_bytes(name, data, reader, error_type):
    """reader(path) of a temporary copy of `data` under the base name of `name`; the
    reader's own messages (or the exception's) become error_type's, with `name` for the
    temporary path."""
    with tempfile.TemporaryDirectory(prefix="sigmesh-batch-", dir=_SCRATCH) as folder:
        path = os.path.join(folder, os.path.basename(name))
        with open(path, "wb") as f:
            f.write(data)
        with _captured_output() as printed:
            try:
                return reader(path)
            except (RuntimeError, ValueError, OSError) as error:
                failure = error
        message = (printed[0].strip() or str(failure)).replace(path, name)
        raise error_type(message)


# Copies the readers read live in memory where the system offers it.
_SCRATCH = "/dev/shm" if os.access("/dev/shm", os.W_OK | os.X_OK) else None


class MeshFailure(Exception):
    """A mesh that cannot be computed, with the program's message."""


def compute_part(mesh_name, mesh_data, points_name, points_data, start, stop, given,
                 whole_box):
    """A worker's task: the descriptors of points start..stop of a mesh given as bytes (and
    its points file as bytes, or None for the default point) with describe's options
    `given`, on the grid of all its points when whole_box. Returns a dict: values, radius, position (the default point's), seconds;
    or error, the message."""
    began = time.time()
    try:
        options = options_of(**given)
        mesh = _read_from_bytes(mesh_name, mesh_data, _core.read_mesh, MeshFailure)
        radius = _core.run_radius(mesh, options, mesh_name)
        result = {"radius": radius}
        if points_data is None:
            result["position"] = _core.default_position(mesh, options)
            values = run(mesh, None, None, options, name=mesh_name)
        else:
            positions, normals = _read_from_bytes(points_name, points_data,
                                                  _core.read_points_file, MeshFailure)
            box = np.stack([positions.min(0), positions.max(0)]) if whole_box else None
            values = run(mesh, positions[start:stop], normals[start:stop], options, box,
                         name=mesh_name)
        result["values"] = values
    except (MeshFailure, RuntimeError, ValueError, MemoryError) as error:
        result = {"error": str(error).strip() or type(error).__name__}
    result["seconds"] = time.time() - began
    return result


def _default_client(workers):
    """A local cluster of `workers` processes of one thread (every core by default); its
    workers import this package from where the client does."""
    from distributed import Client, LocalCluster
    import logging
    package_parent = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    path = os.environ.get("PYTHONPATH", "")
    if package_parent not in path.split(os.pathsep):
        os.environ["PYTHONPATH"] = os.pathsep.join(p for p in (package_parent, path) if p)
    workers = workers or len(os.sched_getaffinity(0))
    cluster = LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                           dashboard_address=None, silence_logs=logging.ERROR)
    return Client(cluster)


class _Job:
    """One mesh of the batch: where its file goes and the state of its parts."""

    def __init__(self, mesh, name, points, outdir):
        self.mesh, self.name, self.points = mesh, name, points
        self.output = os.path.join(outdir, name)
        self.futures, self.results = [], {}
        self.npoints = 1
        self.header_points = None
        self.began = time.time()

    def outcome(self, status, message=None, **more):
        record = {"mesh": self.mesh, "output": self.output, "status": status,
                  "points": self.npoints, "seconds": round(time.time() - self.began, 6)}
        if self.points:
            record["points_file"] = self.points
        if message:
            record["message"] = message
        record.update(more)
        return record


def _umask():
    mask = os.umask(0o022)
    os.umask(mask)
    return mask


def _write_output(job, options, header, nvalues):
    """Joins the job's parts in order into its SHD file: a temporary file in OUTDIR, renamed
    when whole."""
    first = job.results[0]
    folder = os.path.dirname(job.output)
    fd, temporary = tempfile.mkstemp(dir=folder, prefix="." + job.name + ".", suffix=".part")
    try:
        with os.fdopen(fd, "wb") as f:
            if header:
                if job.header_points is None:
                    positions, normals = first["position"], None
                else:
                    positions, normals = job.header_points
                if not np.isfinite(np.asarray(positions, np.float32)).all():
                    raise MeshFailure("Point 0 cannot be recorded in the SHD header: its "
                                      "coordinates exceed the single-precision range")
                fields = {"descriptor_type": options.descriptor, "radius": first["radius"],
                          "radius_scale": options.scale, "nshells": options.nshells,
                          "bandwidth": options.bandwidth, "sigma": options.sigma}
                f.write(header_bytes(fields, positions, normals, nvalues, job.npoints))
            for k in range(len(job.results)):
                f.write(record_bytes(job.results[k]["values"]))
        os.chmod(temporary, 0o666 & ~_umask())
        os.replace(temporary, job.output)
    except BaseException:
        with contextlib.suppress(OSError):
            os.unlink(temporary)
        raise


def describe_collection(paths, outdir, client=None, *, points=None, header=False,
                        chunk_points=None, workers=None, progress=False, verbose=False,
                        **options):
    """Computes the SHD file of every mesh of `paths` into `outdir` on a Dask cluster.

    paths:   mesh files, folders and list files, as the command takes them (find_meshes).
    outdir:  the folder of the SHD files (made when missing) and of the log, batch-log.jsonl,
             to which every run appends one JSON line per mesh.
    client:  a distributed.Client; None starts a local cluster of `workers` processes
             (every core by default) for the call. Workers need this package importable,
             not the meshes: each mesh's bytes (and its points) are sent to them.
    points:  a points file for every mesh, or a folder of points files named after the
             meshes (knot.off takes knot.bin, knot.pts, ...); a mesh without one gets the
             program's default point (center=..., or the mesh's centroid).
    header:  write the SHD header (-header).
    chunk_points: split a mesh of more than this many points into parts of this many,
             computed on different workers on the grid of the whole point set and joined in
             order: the file is the same as without.
    options: describe's keyword arguments (descriptor, nshells, bandwidth, scale, sigma,
             max_resolution, normalize, center, threads); threads defaults to 1 here, as
             every worker computes one part at a time.

    A mesh whose SHD file is there with the size these options give is skipped; files are
    written under a temporary name and renamed when whole. A mesh that fails does not stop
    the others. Returns one dict per mesh, in order: mesh, output, status ("done",
    "skipped" or "failed"), points, seconds, and message for a failure.
    """
    options.setdefault("threads", 1)
    checked = options_of(**options)
    if chunk_points is not None and chunk_points < 1:
        raise ValueError(f"Invalid number of points per chunk: {chunk_points} (use at least 1)")
    meshes = find_meshes(paths)
    os.makedirs(outdir, exist_ok=True)
    nvalues = checked.nshells * _core.descriptor_values_per_shell(checked.descriptor,
                                                                  checked.bandwidth)
    jobs = [_Job(m, n, points_for(m, points), outdir) for m, n in zip(meshes, output_names(meshes))]
    outcomes = _Outcomes(os.path.join(outdir, LOG_NAME))
    own_client = client is None
    try:
        todo = [job for job in jobs if not _is_done(job, nvalues, header, outcomes)]
        if todo:
            if own_client:
                client = _default_client(workers)
            _Batch(client, todo, outcomes, options, chunk_points, progress, verbose).run(
                checked, header, nvalues)
    finally:
        for job in jobs:
            if job.output not in outcomes:
                outcomes[job.output] = job.outcome("failed", "not computed")
        outcomes.close()
        if own_client and client is not None:
            cluster = client.cluster
            client.close()
            cluster.close()
    return [outcomes[job.output] for job in jobs]


def _is_done(job, nvalues, header, outcomes):
    """Whether the job's SHD file is there, whole; records it skipped then. Counts the
    job's points and removes what an interrupted run left of its file."""
    folder = os.path.dirname(job.output)
    for stale in os.listdir(folder):
        if stale.startswith("." + job.name + ".") and stale.endswith(".part"):
            with contextlib.suppress(OSError):
                os.unlink(os.path.join(folder, stale))
    if job.points:
        with contextlib.suppress(OSError):
            job.npoints = os.path.getsize(job.points) // RECORD_SIZE
    with contextlib.suppress(OSError):
        if job.npoints and os.path.getsize(job.output) == file_size(job.npoints, nvalues,
                                                                    header):
            outcomes[job.output] = job.outcome("skipped")
            return True
    return False


class _Batch:
    """The parts of the jobs on the cluster: a bounded number in flight, so that the
    meshes' bytes reach the cluster as it needs them, not all at once."""

    def __init__(self, client, jobs, outcomes, options, chunk_points, progress, verbose):
        from distributed import as_completed
        self.client, self.outcomes, self.options = client, outcomes, options
        self.chunk_points, self.verbose = chunk_points, verbose
        self.waiting = list(reversed(jobs))
        self.parts = {}
        # Results come with the futures, gathered by the collection's own loop.
        self.completed = as_completed(with_results=True, raise_errors=False)
        nworkers = max(1, len(client.scheduler_info().get("workers", {})))
        self.window = 8 * nworkers
        self.bar = None
        if progress:
            with contextlib.suppress(ImportError):
                from tqdm import tqdm
                self.bar = tqdm(total=len(jobs), unit="mesh", file=sys.stderr)

    def next_parts(self):
        """The next job's parts as compute_part's arguments; [] when it failed on the client
        already, None when there is no job left."""
        if not self.waiting:
            return None
        job = self.waiting.pop()
        try:
            with open(job.mesh, "rb") as f:
                mesh_data = f.read()
            points_data = None
            if job.points:
                with open(job.points, "rb") as f:
                    points_data = f.read()
                job.header_points = points_of_bytes(points_data)
                job.npoints = len(job.header_points[0])
        except OSError as error:
            self.finish(job, job.outcome("failed", f"{error.strerror}: {error.filename}"))
            return []
        step = job.npoints
        if self.chunk_points and job.npoints > self.chunk_points:
            step = self.chunk_points
        bounds = list(range(0, job.npoints, step)) + [job.npoints] if job.npoints else [0, 0]
        if len(bounds) > 2:
            # The parts share the bytes, sent to the cluster once.
            mesh_data = self.client.scatter(mesh_data, hash=False)
            if points_data is not None:
                points_data = self.client.scatter(points_data, hash=False)
        return [(job, k, (job.mesh, mesh_data, job.points, points_data, start, stop,
                          self.options, len(bounds) > 2))
                for k, (start, stop) in enumerate(zip(bounds, bounds[1:]))]

    def fill(self):
        """Sends parts until the window is full, in one call: every call to the client
        costs a round trip and a look at the caller's code."""
        if len(self.parts) > self.window // 2:
            return
        parts = []
        while len(self.parts) + len(parts) < self.window:
            more = self.next_parts()
            if more is None:
                break
            parts += more
        if not parts:
            return
        arguments = list(zip(*(a for _, _, a in parts)))
        futures = self.client.map(compute_part, *arguments, pure=False)
        for (job, k, _), future in zip(parts, futures):
            job.futures.append(future)
            self.parts[future] = (job, k)
            self.completed.add(future)

    def run(self, options, header, nvalues):
        self.fill()
        for future, result in self.completed:
            job, k = self.parts.pop(future)
            if job.output not in self.outcomes:
                self.receive(job, k, result, options, header, nvalues)
            self.fill()
        if self.bar:
            self.bar.close()

    def receive(self, job, k, result, options, header, nvalues):
        if not isinstance(result, dict):  # a worker lost, a task that could not run
            error = result[1] if isinstance(result, tuple) and len(result) > 1 else result
            result = {"error": f"{type(error).__name__}: {error}"}
        if "error" in result:
            for other in job.futures:
                other.cancel()
            self.finish(job, job.outcome("failed", result["error"]))
            return
        job.results[k] = result
        if len(job.results) < len(job.futures):
            return
        try:
            _write_output(job, options, header, nvalues)
            seconds = sum(r["seconds"] for r in job.results.values())
            record = job.outcome("done", parts=len(job.futures), compute_seconds=round(seconds, 6))
        except (OSError, MeshFailure, ValueError) as error:
            record = job.outcome("failed", str(error))
        self.finish(job, record)

    def finish(self, job, record):
        self.outcomes[job.output] = record
        job.results, job.futures = {}, []
        if self.bar:
            self.bar.update(1)
        if self.verbose:
            print(f"{record['status']}: {job.mesh} -> {job.output}"
                  + (f": {record['message']}" if "message" in record else ""), flush=True)


class _Outcomes(dict):
    """The outcome of every mesh by output path, each appended to the log as it is known."""

    def __init__(self, path):
        super().__init__()
        self.log = open(path, "a")

    def __setitem__(self, output, record):
        super().__setitem__(output, record)
        self.log.write(json.dumps(record) + "\n")
        self.log.flush()

    def close(self):
        self.log.close()


class _Parser(argparse.ArgumentParser):
    def error(self, message):
        # An invalid argument ends with status 1, as it does for the program.
        self.print_usage(sys.stderr)
        print(f"{self.prog}: {message}", file=sys.stderr)
        sys.exit(1)


def _parser():
    parser = _Parser(
        prog="python3 -m sigmesh.batch", allow_abbrev=False,
        description="Computes the SHD file of every mesh of INPUTS into OUTDIR on a Dask "
                    "cluster: a local one, or the scheduler at --scheduler.")
    parser.add_argument("inputs", nargs="+", metavar="INPUTS",
                        help="mesh files, folders of meshes, files listing paths")
    parser.add_argument("-o", dest="outdir", required=True, metavar="OUTDIR")
    parser.add_argument("-points", metavar="FILE|FOLDER",
                        help="a points file for every mesh, or a folder of them named after "
                             "the meshes")
    parser.add_argument("-header", action="store_true", help="write the SHD header")
    parser.add_argument("-mesh_grid", action="store_true", default=argparse.SUPPRESS,
                        help="distance grids around the meshes, not the points")
    parser.add_argument("-v", dest="verbose", action="store_true", help="print every outcome")
    for flag, key in (("-sig", "descriptor"), ("-nshells", "nshells"),
                      ("-bandwidth", "bandwidth"), ("-max_resolution", "max_resolution"),
                      ("-normalize", "normalize"), ("-threads", "threads")):
        parser.add_argument(flag, dest=key, type=int, metavar="N", default=argparse.SUPPRESS)
    for flag, key in (("-scale", "scale"), ("-sigma", "sigma"), ("-radius", "radius")):
        parser.add_argument(flag, dest=key, type=float, metavar="X", default=argparse.SUPPRESS)
    parser.add_argument("-center", nargs=3, type=float, metavar=("X", "Y", "Z"),
                        default=argparse.SUPPRESS)
    where = parser.add_mutually_exclusive_group()
    where.add_argument("--scheduler", metavar="ADDRESS",
                       help="a running Dask scheduler, e.g. tcp://host:8786")
    where.add_argument("--workers", type=int, metavar="N",
                       help="worker processes of the local cluster (default: the cores)")
    parser.add_argument("--chunk-points", type=int, metavar="K",
                        help="compute meshes of more than K points in parts of K points")
    return parser


def main(argv=None):
    arguments = vars(_parser().parse_args(argv))
    inputs, outdir = arguments.pop("inputs"), arguments.pop("outdir")
    scheduler, workers = arguments.pop("scheduler"), arguments.pop("workers")
    if workers is not None and workers < 1:
        print(f"Invalid number of workers: {workers} (use at least 1)", file=sys.stderr)
        return 1
    client = None
    try:
        options_of(**{k: v for k, v in arguments.items()
                      if k not in ("points", "header", "verbose", "chunk_points")})
        find_meshes(inputs)
        if scheduler:
            from distributed import Client
            client = Client(scheduler, timeout=30)
        began = time.time()
        results = describe_collection(inputs, outdir, client, workers=workers,
                                      progress=sys.stderr.isatty(), **arguments)
    except (ValueError, TypeError, OSError) as error:
        print(error, file=sys.stderr)
        return 1
    except ImportError as error:
        print(f"sigmesh.batch needs Dask distributed (Debian: python3-distributed): {error}",
              file=sys.stderr)
        return 1
    finally:
        if client is not None:
            client.close()
    for record in results:
        if record["status"] == "failed":
            print(f"{record['mesh']}: {record['message']}", file=sys.stderr)
    counts = {s: sum(r["status"] == s for r in results) for s in ("done", "skipped", "failed")}
    descriptors = sum(r["points"] for r in results if r["status"] == "done")
    seconds = time.time() - began
    rate = descriptors / seconds if seconds > 0 else 0.0
    print(f"{len(results)} meshes: {counts['done']} done, {counts['skipped']} skipped, "
          f"{counts['failed']} failed; {descriptors} descriptors in {seconds:.2f} seconds "
          f"({rate:.1f} per second)")
    return 255 if counts["failed"] else 0


if __name__ == "__main__":
    sys.exit(main())
