"""Descriptors of whole mesh collections: threads of this process, or a Dask cluster.

    python3 -m sigmesh.batch INPUTS... -o OUTDIR [sigmesh options]
                             [--scheduler ADDRESS | --workers N] [--chunk-points K] [--force]

INPUTS are mesh files, folders (searched, with their subfolders, for every mesh extension
the library reads) and text files that list paths, one per line. Every mesh gets one SHD
file in OUTDIR, named after it, with the bytes `sigmesh MESH OUT.shd [options]` writes.
From Python: describe_collection(paths, outdir, client=None, **options).
"""

import argparse
import contextlib
import errno
import glob
import hashlib
import json
import os
import queue
import signal
import stat
import sys
import tempfile
import threading
import time
import warnings

import numpy as np

from . import _core
from ._files import write_whole
from .descriptors import describe, options_of, run
from .points import RECORD_SIZE
from .shd import header_bytes, record_bytes

MESH_EXTENSIONS = (".off", ".ply", ".obj", ".ray", ".stl", ".wrl", ".cat", ".ifs")
LOG_NAME = "batch-log.jsonl"
MANIFEST_NAME = "batch-manifest.jsonl"

# Arguments larger than this go to a Dask cluster ahead of their tasks, once, instead of
# inside the task graph, which the scheduler would carry and warn about.
_SHARE_SIZE = 64 * 1024

# Fewest points of a part the batch splits off by itself: a part builds its own distance
# grid, which costs about as much as some tens of descriptors.
_TAIL_PART_POINTS = 64


def is_mesh_path(path):
    return os.path.splitext(path)[1].lower() in MESH_EXTENSIONS


def _not_regular(path):
    return OSError(errno.EINVAL, "Not a regular file", path)


def _open_regular(path):
    """The open file of a regular file, refused (OSError, "Not a regular file") before it is
    opened when it is a FIFO, a device, a socket or a folder: opening a FIFO blocks and a
    device may never end. Checked again on the open file, in case the name changed."""
    if not stat.S_ISREG(os.stat(path).st_mode):
        raise _not_regular(path)
    fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK | os.O_NOCTTY | os.O_CLOEXEC)
    f = os.fdopen(fd, "rb")
    if not stat.S_ISREG(os.fstat(fd).st_mode):
        f.close()
        raise _not_regular(path)
    return f


def _open_to_append(path):
    """A text file opened to append to, made when missing; OSError ("Not a regular file")
    for a FIFO, whose opening would wait for a reader, a device or a folder."""
    with contextlib.suppress(FileNotFoundError):
        if not stat.S_ISREG(os.stat(path).st_mode):
            raise _not_regular(path)
    fd = os.open(path, os.O_WRONLY | os.O_APPEND | os.O_CREAT | os.O_NONBLOCK | os.O_CLOEXEC,
                 0o666)
    if not stat.S_ISREG(os.fstat(fd).st_mode):
        os.close(fd)
        raise _not_regular(path)
    return os.fdopen(fd, "a")


def read_regular_file(path):
    """The bytes of a regular file; OSError for what is not one (see _open_regular)."""
    with _open_regular(path) as f:
        return f.read()


def _digest(data):
    return hashlib.sha256(data).hexdigest()


def _file_digest(path):
    with _open_regular(path) as f:
        return hashlib.file_digest(f, "sha256").hexdigest()


def find_meshes(inputs):
    """The mesh files of the inputs, in order, each once: files as given, folders searched
    (sorted, with their subfolders), and list files (any other file) read as one path a
    line, relative paths taken from the list's folder; blank lines and lines starting with
    '#' are skipped. A folder in a list is searched too. OSError for an input that is not
    there, or a list that is not a regular file."""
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
        elif os.path.exists(path):
            base = os.path.dirname(path)
            with _open_regular(path) as f:
                for line in f.read().decode(errors="surrogateescape").splitlines():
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


class _PointsFolder:
    """The points files of a folder by the name of their mesh, listed once."""

    def __init__(self, folder):
        self.folder, self.files = folder, {}
        for name in sorted(os.listdir(folder)):
            if not os.path.isdir(os.path.join(folder, name)):
                self.files.setdefault(os.path.splitext(name)[0], name)

    def of(self, mesh_path):
        name = self.files.get(os.path.splitext(os.path.basename(mesh_path))[0])
        return os.path.join(self.folder, name) if name else None


def points_for(mesh_path, points):
    """The points file of a mesh: `points` itself when it is a file; in a folder, the file
    whose name without extension is the mesh's (a FIFO or device there is the mesh's, to be
    refused, not passed over); None for the default point."""
    if points is None:
        return None
    if isinstance(points, _PointsFolder):
        return points.of(mesh_path)
    if not os.path.isdir(points):
        return points
    return _PointsFolder(points).of(mesh_path)


# Redirecting the standard streams is for the whole process: one capture at a time, and
# the batch's own terminal output (progress bar, warnings) waits for it to end.
_output_lock = threading.RLock()


_capture = []


@contextlib.contextmanager
def _captured_output():
    """What the library prints on standard output and error meanwhile, as text: readers
    report their reasons there."""
    text = []
    with _output_lock:
        if not _capture:  # one file for the process, nameless, emptied for every use
            _capture.append(tempfile.TemporaryFile(dir=_SCRATCH))
        capture = _capture[0]
        capture.seek(0)
        capture.truncate()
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
    """reader(path) of a temporary copy of `data` whose name ends in the base name of
    `name` (the readers go by its extension); the reader's own messages (or the
    exception's) become error_type's, with `name` for the temporary path."""
    fd, path = tempfile.mkstemp(prefix="sigmesh-batch-", suffix="-" + os.path.basename(name),
                                dir=_SCRATCH)
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
        with _captured_output() as printed:
            try:
                return reader(path)
            except (RuntimeError, ValueError, OSError) as error:
                failure = error
    finally:
        with contextlib.suppress(OSError):
            os.unlink(path)
    message = (printed[0].strip() or str(failure)).replace(path, name)
    raise error_type(message)


# Copies the readers read live in memory where the system offers it.
_SCRATCH = "/dev/shm" if os.access("/dev/shm", os.W_OK | os.X_OK) else None


class MeshFailure(Exception):
    """A mesh that cannot be computed, with the program's message."""


_task = threading.local()
_warning_hook_lock = threading.Lock()
_warning_hook = []


def _collect_task_warnings():
    """Routes the warnings raised in a task to that task's list (each thread computes one
    task at a time), so that they reach the client with their mesh; others are shown as
    before. Installed once per process."""
    with _warning_hook_lock:
        if _warning_hook:
            return
        shown = warnings.showwarning

        def show(message, category, filename, lineno, file=None, line=None):
            caught = getattr(_task, "warnings", None)
            if caught is None:
                shown(message, category, filename, lineno, file, line)
            else:
                caught.append(str(message))

        warnings.showwarning = show
        # The same warning of another mesh is news too, not a repeat at the same line.
        warnings.filterwarnings("always", module=r"sigmesh\.")
        _warning_hook.append(show)


_identity = []


def program_identity():
    """A digest of the code that makes an SHD file's bytes here: the compiled module and
    the package's sources. An output made by another build is not reused."""
    if not _identity:
        digest = hashlib.sha256()
        folder = os.path.dirname(os.path.abspath(__file__))
        for path in [_core.__file__] + sorted(glob.glob(os.path.join(folder, "*.py"))):
            with open(path, "rb") as f:
                digest.update(hashlib.file_digest(f, "sha256").digest())
        _identity.append(digest.hexdigest())
    return _identity[0]


def compute_part(mesh_name, mesh, points, start, stop, given, whole_box, points_name=None):
    """A worker's task: the descriptors of points start..stop of a mesh with describe's
    options `given`, on the grid of all its points when whole_box. The mesh is the bytes of
    its file, read here, or a Mesh read already; points are (positions, normals) as the
    program reads its points file (named points_name), or None for the default point. The
    first part also checks the whole file as the program does. Returns a dict: values,
    radius, position (the default point's), or error, the message; and always started (the
    clock when the task began), seconds, program (program_identity) and warnings."""
    started = time.time()
    _collect_task_warnings()
    _task.warnings = caught = []
    try:
        options = options_of(**given)
        if not isinstance(mesh, _core.Mesh):
            mesh = _read_from_bytes(mesh_name, mesh, _core.read_mesh, MeshFailure)
        radius = _core.run_radius(mesh, options, mesh_name)
        result = {"radius": radius}
        if points is None:
            result["position"] = _core.default_position(mesh, options)
            values = run(mesh, None, None, options, name=mesh_name)
        else:
            positions, normals = points
            if start == 0 and points_name:
                _core.check_points_file(mesh, positions, options, points_name, mesh_name)
            box = np.stack([positions.min(0), positions.max(0)]) if whole_box else None
            values = run(mesh, positions[start:stop], normals[start:stop], options, box,
                         name=mesh_name)
        result["values"] = values
    except (MeshFailure, RuntimeError, ValueError, MemoryError) as error:
        result = {"error": str(error).strip() or type(error).__name__}
    finally:
        _task.warnings = None
    result.update(started=started, seconds=time.time() - started, program=program_identity(),
                  warnings=caught)
    return result


class _LocalEngine:
    """Threads of this process. The run releases the GIL, so they compute side by side,
    start in no time and take the meshes and points as they are, without copies."""

    # The library prints a reader's reasons on the process's standard streams, which only
    # one thread at a time can catch: the loop that hands out the meshes reads them (the
    # readers take turns anyway), and the threads are left to compute.
    reads_meshes = True

    def __init__(self, workers):
        from concurrent.futures import ThreadPoolExecutor
        self.workers = workers or len(os.sched_getaffinity(0))
        self.pool = ThreadPoolExecutor(self.workers, thread_name_prefix="sigmesh-batch")
        self.finished = queue.SimpleQueue()

    def share(self, values):
        return values

    def submit(self, function, argument_lists):
        futures = [self.pool.submit(function, *arguments) for arguments in argument_lists]
        for future in futures:
            future.add_done_callback(self.finished.put)
        return futures

    def next_finished(self):
        future = self.finished.get()
        if future.cancelled():
            return future, None
        error = future.exception()
        return future, (error if error is not None else future.result())

    def close(self, interrupted):
        # Tasks already running end on their own; the process waits for them at exit.
        self.pool.shutdown(wait=not interrupted, cancel_futures=True)


class _DaskEngine:
    """A distributed.Client's cluster, of one machine or many."""

    reads_meshes = False

    def __init__(self, client):
        from distributed import as_completed
        self.client = client
        # Results come with the futures, gathered by the collection's own loop.
        self.completed = as_completed(with_results=True, raise_errors=False)
        self.workers = max(1, len(client.scheduler_info().get("workers", {})))

    def share(self, values):
        return self.client.scatter(values, hash=False)

    def submit(self, function, argument_lists):
        futures = self.client.map(function, *zip(*argument_lists), pure=False)
        self.completed.update(futures)
        return futures

    def next_finished(self):
        return next(self.completed)

    def close(self, interrupted):
        if interrupted:
            with contextlib.suppress(Exception):
                self.client.cancel(list(self.completed.futures))


class _Job:
    """One mesh of the batch: where its file goes, what it is made from and the state of
    its parts."""

    def __init__(self, mesh, name, points, outdir):
        self.mesh, self.name, self.points = mesh, name, points
        self.output = os.path.join(outdir, name)
        self.futures, self.results = [], {}
        self.npoints = 1
        self.header_points = None
        self.inputs = None  # digests of the mesh and points bytes sent to the workers
        self.submitted = None

    def outcome(self, status, message=None, **more):
        results = list(self.results.values())
        seconds = sum((r.get("seconds", 0.0) for r in results), 0.0)
        if self.points and self.header_points is None:  # not read: what its size says
            with contextlib.suppress(OSError):
                found = os.stat(self.points)
                if stat.S_ISREG(found.st_mode):
                    self.npoints = found.st_size // RECORD_SIZE
        wait = 0.0
        if results and self.submitted is not None:
            wait = max(0.0, min(r["started"] for r in results) - self.submitted)
        record = {"mesh": self.mesh, "output": self.output, "status": status,
                  "points": self.npoints, "seconds": round(seconds, 6),
                  "wait_seconds": round(wait, 6)}
        if self.points:
            record["points_file"] = self.points
        if message:
            record["message"] = message
        warned = [w for r in results for w in r.get("warnings", ())]
        if warned:
            record["warnings"] = warned
        record.update(more)
        return record


def _write_output(job, options, header, nvalues, manifest, made_from):
    """Joins the job's parts in order into its SHD file: a temporary file in OUTDIR, renamed
    when whole. Its entry in the manifest comes first: an entry without its file, or with
    another file, only makes the next run compute the mesh again."""
    first = job.results[0]
    folder = os.path.dirname(job.output)
    temporary = os.path.join(folder, f".{job.name}.{os.getpid()}.part")
    with contextlib.suppress(FileNotFoundError):
        os.unlink(temporary)  # left by a run of another batch process of this number
    # Made with the mode a file of the user's gets, as the renamed file keeps it.
    fd = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC, 0o666)
    written = hashlib.sha256()
    try:
        with os.fdopen(fd, "wb") as f:
            def put(data):
                written.update(data)
                f.write(data)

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
                put(header_bytes(fields, positions, normals, nvalues, job.npoints))
            for k in range(len(job.results)):
                put(record_bytes(job.results[k]["values"]))
        manifest.record(job.name, made_from, written.hexdigest(), job.npoints)
        os.replace(temporary, job.output)
    except BaseException:
        with contextlib.suppress(OSError):
            os.unlink(temporary)
        raise


class _Manifest:
    """What each SHD file of OUTDIR was made from: one JSON line per file written (output
    name, the digest of its bytes, points, and made_from: the digests of the mesh and points
    bytes, the options that shape the bytes, the program's identity); a name's last line
    counts. The file is rewritten without the lines that no longer count."""

    def __init__(self, path):
        self.path, self.entries = path, {}
        lines = 0
        with contextlib.suppress(FileNotFoundError):
            for line in read_regular_file(path).decode(errors="replace").splitlines(True):
                lines += 1
                with contextlib.suppress(ValueError, KeyError, TypeError):
                    if line.endswith("\n"):  # a line a killed run cut short does not count
                        entry = json.loads(line)
                        self.entries[str(entry["output"])] = entry
        if lines > len(self.entries):
            self._rewrite()
        self.file = _open_to_append(path)
        self.lock = threading.Lock()

    def _rewrite(self):
        write_whole(self.path,
                    "".join(json.dumps(e) + "\n" for e in self.entries.values()).encode())

    def reusable(self, job, made_from):
        """The entry of the job's SHD file when that file is the one the batch wrote, from
        the same mesh and points bytes with the same options and program; None otherwise."""
        entry = self.entries.get(job.name)
        if not entry:
            return None
        recorded = entry.get("made_from", {})
        if any(recorded.get(k) != v for k, v in made_from.items()):
            return None
        try:
            inputs = {"mesh": _file_digest(job.mesh),
                      "points": _file_digest(job.points) if job.points else None}
            if any(recorded.get(k) != v for k, v in inputs.items()):
                return None
            if _file_digest(job.output) != entry.get("sha256"):
                return None
        except OSError:
            return None
        return entry

    def record(self, name, made_from, digest, npoints):
        entry = {"output": name, "sha256": digest, "points": npoints, "made_from": made_from}
        line = json.dumps(entry) + "\n"
        with self.lock:  # files are written on several threads
            self.entries[name] = entry
            self.file.write(line)
            self.file.flush()

    def close(self):
        self.file.close()


def _options_record(options, header):
    """The options that shape an SHD file's bytes, as JSON values: describe's defaults with
    the given ones, without those that only change how it is computed."""
    given = dict(describe.__kwdefaults__)
    given.update(options)
    record = {"header": bool(header)}
    for key, value in sorted(given.items()):
        if key in ("threads", "verbose", "grid_box"):
            continue
        if value is None or isinstance(value, bool):
            record[key] = value
        elif isinstance(value, (int, np.integer)):
            record[key] = int(value)
        elif isinstance(value, (float, np.floating)):
            record[key] = float(value)
        else:
            record[key] = [float(c) for c in value]
    return record


class BatchInterrupted(KeyboardInterrupt):
    """The batch was interrupted; `results` holds every mesh's outcome, "interrupted" for
    those not finished."""

    def __init__(self, results):
        super().__init__()
        self.results = results


def describe_collection(paths, outdir, client=None, *, points=None, header=False,
                        chunk_points=None, workers=None, progress=False, verbose=False,
                        force=False, **options):
    """Computes the SHD file of every mesh of `paths` into `outdir`.

    paths:   mesh files, folders and list files, as the command takes them (find_meshes).
    outdir:  the folder of the SHD files (made when missing), of the log, batch-log.jsonl,
             to which every run appends one JSON line per mesh, and of the manifest,
             batch-manifest.jsonl, which records what every file there was made from.
    client:  a distributed.Client; None computes on `workers` threads of this process
             (every core by default). Dask workers need this package importable, not the
             meshes: each mesh's bytes (and its points) are sent to them.
    points:  a points file for every mesh, or a folder of points files named after the
             meshes (knot.off takes knot.bin, knot.pts, ...); a mesh without one gets the
             program's default point (center=..., or the mesh's centroid).
    header:  write the SHD header (-header).
    chunk_points: split a mesh of more than this many points into parts of this many,
             computed on different workers on the grid of the whole point set and joined in
             order: the file is the same as without.
    force:   compute every mesh, also those whose file is up to date.
    options: describe's keyword arguments (descriptor, nshells, bandwidth, scale, sigma,
             max_resolution, normalize, center, radius, mesh_grid, threads); threads
             defaults to 1 here, as every worker computes one part at a time.

    A mesh is skipped when its SHD file is the one a batch wrote there from the same mesh
    and points bytes, with the same options, by the same program; any other file under its
    name is replaced. Files are written under a temporary name and renamed when whole. A
    mesh that fails does not stop the others; files that are not regular files (FIFOs,
    devices) fail without being opened. Returns one dict per mesh, in order: mesh, output,
    status ("done", "skipped" or "failed"), points, seconds (computing), wait_seconds (in
    the queue), message for a failure, warnings when the run gave any. Interrupted
    (KeyboardInterrupt), it raises BatchInterrupted, whose results mark the meshes not
    finished "interrupted".
    """
    options.setdefault("threads", 1)
    checked = options_of(**options)
    if chunk_points is not None and chunk_points < 1:
        raise ValueError(f"Invalid number of points per chunk: {chunk_points} (use at least 1)")
    if workers is not None and workers < 1:
        raise ValueError(f"Invalid number of workers: {workers} (use at least 1)")
    meshes = find_meshes(paths)
    os.makedirs(outdir, exist_ok=True)
    nvalues = checked.nshells * _core.descriptor_values_per_shell(checked.descriptor,
                                                                  checked.bandwidth)
    if points is not None and os.path.isdir(points):
        points = _PointsFolder(points)
    jobs = [_Job(m, n, points_for(m, points), outdir) for m, n in zip(meshes, output_names(meshes))]
    _remove_parts(outdir, {job.name for job in jobs})
    made_from = {"options": _options_record(options, header), "program": program_identity()}
    manifest = _Manifest(os.path.join(outdir, MANIFEST_NAME))
    outcomes = _Outcomes(os.path.join(outdir, LOG_NAME))
    engine, interrupted = None, False
    try:
        todo = []
        for job in jobs:
            entry = None if force else manifest.reusable(job, made_from)
            if entry:
                job.npoints = entry.get("points", job.npoints)
                outcomes[job.output] = job.outcome("skipped")
            else:
                todo.append(job)
        if todo:
            engine = _LocalEngine(workers) if client is None else _DaskEngine(client)
            _Batch(engine, todo, outcomes, manifest, made_from, options, chunk_points,
                   progress, verbose).run(checked, header, nvalues)
    except KeyboardInterrupt:
        interrupted = True
    finally:
        for job in jobs:
            if job.output not in outcomes:
                outcomes[job.output] = (job.outcome("interrupted") if interrupted
                                        else job.outcome("failed", "not computed"))
        outcomes.close()
        manifest.close()
        if engine is not None:
            engine.close(interrupted)
    results = [outcomes[job.output] for job in jobs]
    if interrupted:
        raise BatchInterrupted(results)
    return results


def _remove_parts(outdir, names):
    """Removes what an interrupted run left of the files of these names."""
    for entry in os.listdir(outdir):
        if entry.startswith(".") and entry.endswith(".part") and \
                entry[1:-5].rpartition(".")[0] in names:
            with contextlib.suppress(OSError):
                os.unlink(os.path.join(outdir, entry))


def _size(value):
    """Bytes of a mesh file's contents or of a point set."""
    if isinstance(value, tuple):
        return sum(a.nbytes for a in value)
    return len(value) if isinstance(value, bytes) else 0


class _Batch:
    """The parts of the jobs on the engine: a bounded number in flight, so that the
    meshes' bytes reach the workers as they need them, not all at once."""

    def __init__(self, engine, jobs, outcomes, manifest, made_from, options, chunk_points,
                 progress, verbose):
        self.engine, self.outcomes, self.options = engine, outcomes, options
        self.manifest, self.made_from = manifest, made_from
        self.chunk_points, self.verbose = chunk_points, verbose
        self.waiting = list(reversed(jobs))
        self.parts = {}
        self.window = 8 * engine.workers
        self.bar = None
        if progress:
            with contextlib.suppress(ImportError):
                from tqdm import tqdm
                self.bar = tqdm(total=len(jobs), unit="mesh", file=sys.stderr)

    def say(self, text):
        """A line on standard error that leaves the progress bar whole."""
        with _output_lock:
            if self.bar:
                self.bar.write(text, file=sys.stderr)
            else:
                print(text, file=sys.stderr, flush=True)

    def next_parts(self):
        """The next job's parts as compute_part's arguments; [] when it failed on the client
        already, None when there is no job left."""
        if not self.waiting:
            return None
        job = self.waiting.pop()
        try:
            mesh_data = read_regular_file(job.mesh)
            points_data = None
            if job.points:
                points_data = read_regular_file(job.points)
        except OSError as error:
            message = f"{error.strerror}: {error.filename}" if error.filename else str(error)
            self.finish(job, job.outcome("failed", message))
            return []
        job.inputs = {"mesh": _digest(mesh_data),
                      "points": _digest(points_data) if points_data is not None else None}
        mesh = mesh_data
        try:
            # The program's reader, for its messages; its points go to every part.
            if points_data is not None:
                job.header_points = _read_from_bytes(job.points, points_data,
                                                     _core.read_points_file, MeshFailure)
                job.npoints = len(job.header_points[0])
            if self.engine.reads_meshes:
                mesh = _read_from_bytes(job.mesh, mesh_data, _core.read_mesh, MeshFailure)
        except MeshFailure as error:
            self.finish(job, job.outcome("failed", str(error).strip()))
            return []
        step = job.npoints
        if self.chunk_points and job.npoints > self.chunk_points:
            step = self.chunk_points
        elif self.chunk_points is None and len(self.waiting) < self.engine.workers:
            # The last meshes go in smaller parts, so that the workers end together instead
            # of one computing a whole mesh while the others wait: the smaller, the later.
            parts = -(-self.engine.workers // (len(self.waiting) + 1))
            parts = max(1, min(parts, job.npoints // _TAIL_PART_POINTS))
            step = -(-job.npoints // parts)
        bounds = list(range(0, job.npoints, step)) + [job.npoints] if job.npoints else [0, 0]
        return [(job, k, [job.mesh, mesh, job.header_points, start, stop, self.options,
                          len(bounds) > 2, job.points])
                for k, (start, stop) in enumerate(zip(bounds, bounds[1:]))]

    def fill(self):
        """Sends parts until the window is full, in one call: every call to a cluster costs
        a round trip."""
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
        self.share_large(parts)
        now = time.time()
        futures = self.engine.submit(compute_part, [a for _, _, a in parts])
        for (job, k, _), future in zip(parts, futures):
            job.submitted = job.submitted or now
            job.futures.append(future)
            self.parts[future] = (job, k)

    def share_large(self, parts):
        """Hands the large meshes and point sets (each once, however many parts share it)
        to the engine ahead of the tasks."""
        large = {}
        for _, _, arguments in parts:
            for index in (1, 2):
                value = arguments[index]
                if value is not None and _size(value) > _SHARE_SIZE:
                    large.setdefault(id(value), value)
        if not large:
            return
        shared = dict(zip(large, self.engine.share(list(large.values()))))
        for _, _, arguments in parts:
            for index in (1, 2):
                if arguments[index] is not None and id(arguments[index]) in shared:
                    arguments[index] = shared[id(arguments[index])]

    def run(self, options, header, nvalues):
        from concurrent.futures import ThreadPoolExecutor
        # Files are joined and written beside the loop that hands out the parts, which
        # would otherwise keep the workers waiting while it writes; by one thread, as more
        # would only take turns at the GIL with the loop.
        self.writer = ThreadPoolExecutor(1, thread_name_prefix="sigmesh-batch-write")
        self.writes = []
        try:
            self.fill()
            while self.parts:
                future, result = self.engine.next_finished()
                if future in self.parts:
                    job, k = self.parts.pop(future)
                    if job.output not in self.outcomes:
                        self.receive(job, k, result, options, header, nvalues)
                self.collect_writes()
                self.fill()
        finally:
            # Files being written are whole, and in the manifest, whatever happens.
            self.writer.shutdown(wait=True)
            self.collect_writes()
            if self.bar:
                with _output_lock:
                    self.bar.close()

    def receive(self, job, k, result, options, header, nvalues):
        if not isinstance(result, dict):  # a worker lost, a task that could not run
            error = result[1] if isinstance(result, tuple) and len(result) > 1 else result
            result = {"error": f"{type(error).__name__}: {error}"}
        for text in result.get("warnings", ()):
            self.say(f"{job.mesh}: {text}")
        job.results[k] = result
        if "error" in result:
            for other in job.futures:
                other.cancel()
            self.finish(job, job.outcome("failed", result["error"]))
            return
        if len(job.results) < len(job.futures):
            return
        programs = {r.get("program") for r in job.results.values()}
        made_from = dict(self.made_from, **job.inputs,
                         program=programs.pop() if len(programs) == 1 else None)
        self.writes.append((job, self.writer.submit(_write_output, job, options, header,
                                                    nvalues, self.manifest, made_from)))

    def collect_writes(self):
        """Records the outcome of every file written by now."""
        pending = []
        for job, write in self.writes:
            if job.output in self.outcomes:
                continue  # recorded by a collection that a Ctrl-C cut short
            if not write.done():
                pending.append((job, write))
                continue
            error = write.exception()
            if error is None:
                record = job.outcome("done", parts=len(job.futures))
            elif isinstance(error, (OSError, MeshFailure, ValueError)):
                record = job.outcome("failed", str(error))
            else:
                raise error
            self.finish(job, record)
        self.writes = pending

    def finish(self, job, record):
        self.outcomes[job.output] = record
        job.results, job.futures = {}, []
        if self.bar:
            with _output_lock:
                self.bar.update(1)
        if self.verbose:
            with _output_lock:
                print(f"{record['status']}: {job.mesh} -> {job.output}"
                      + (f": {record['message']}" if "message" in record else ""), flush=True)


class _Outcomes(dict):
    """The outcome of every mesh by output path, each appended to the log as it is known."""

    def __init__(self, path):
        super().__init__()
        self.log = _open_to_append(path)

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
        description="Computes the SHD file of every mesh of INPUTS into OUTDIR: on threads "
                    "of this process, or on the Dask scheduler at --scheduler.")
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
                       help="threads computing at once here (default: the cores)")
    parser.add_argument("--chunk-points", type=int, metavar="K",
                        help="compute meshes of more than K points in parts of K points")
    parser.add_argument("--force", action="store_true",
                        help="compute every mesh again, also those whose file is up to date")
    return parser


def main(argv=None):
    arguments = vars(_parser().parse_args(argv))
    inputs, outdir = arguments.pop("inputs"), arguments.pop("outdir")
    scheduler, workers = arguments.pop("scheduler"), arguments.pop("workers")
    if workers is not None and workers < 1:
        print(f"Invalid number of workers: {workers} (use at least 1)", file=sys.stderr)
        return 1
    client = None
    began = time.time()
    try:
        options_of(**{k: v for k, v in arguments.items()
                      if k not in ("points", "header", "verbose", "chunk_points", "force")})
        find_meshes(inputs)
        if scheduler:
            import logging
            from distributed import Client
            # The cluster's own chatter (connections, closing, the timeouts of its event
            # loop's internal calls) is not the batch's news.
            for name in ("distributed", "asyncio"):
                logging.getLogger(name).setLevel(logging.CRITICAL)
            client = Client(scheduler, timeout=30)
        results = describe_collection(inputs, outdir, client, workers=workers,
                                      progress=sys.stderr.isatty(), **arguments)
    except BatchInterrupted as interruption:
        # A second Ctrl-C ends the process at once, not waiting for the running meshes.
        signal.signal(signal.SIGINT, signal.SIG_DFL)
        finished = sum(r["status"] in ("done", "skipped") for r in interruption.results)
        with _output_lock:
            print(f"Interrupted: {finished} of {len(interruption.results)} meshes done; the "
                  "same command again computes the others", file=sys.stderr, flush=True)
        return 130
    except KeyboardInterrupt:
        signal.signal(signal.SIGINT, signal.SIG_DFL)
        print("Interrupted before any mesh was computed", file=sys.stderr, flush=True)
        return 130
    except (ValueError, TypeError, OSError) as error:
        print(f"{error.strerror}: {error.filename}" if isinstance(error, OSError) and
              error.filename else error, file=sys.stderr)
        return 1
    except ImportError as error:
        print(f"sigmesh.batch --scheduler needs Dask distributed (Debian: python3-distributed): "
              f"{error}", file=sys.stderr)
        return 1
    finally:
        if client is not None:
            with contextlib.suppress(Exception):
                client.close()
    for record in results:
        if record["status"] == "failed":
            print(f"{record['mesh']}: {record['message']}", file=sys.stderr)
    counts = {s: sum(r["status"] == s for r in results) for s in ("done", "skipped", "failed")}
    descriptors = sum(r["points"] for r in results if r["status"] == "done")
    seconds = time.time() - began
    rate = descriptors / seconds if seconds > 0 else 0.0
    meshes = "1 mesh" if len(results) == 1 else f"{len(results)} meshes"
    print(f"{meshes}: {counts['done']} done, {counts['skipped']} skipped, "
          f"{counts['failed']} failed; {descriptors} descriptor{'' if descriptors == 1 else 's'} "
          f"in {seconds:.2f} seconds ({rate:.1f} per second)")
    return 255 if counts["failed"] else 0


if __name__ == "__main__":
    # The tasks must name this module's functions, not those of __main__, which a cluster's
    # workers would get as copies with the locks of this process.
    from sigmesh import batch
    sys.exit(batch.main())
