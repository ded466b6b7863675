"""The descriptors in the browser: click a spot of a mesh and see where the shape is alike.

    python3 -m sigmesh.view MESH [SHD] [sigmesh options] [-points FILE | -count N -seed S |
                            -vertices] [--compare MESH2 [SHD2]] [--port P] [--open]

Serves a page on 127.0.0.1 (a free port unless --port) that shows the mesh, lit and shaded,
with its query points; the address is printed, and --open opens it in the browser. Clicking
the surface picks the query point nearest the spot and colours the mesh (every vertex as its
nearest query point) and the points by descriptor distance to it, yellow near, dark purple
far, as sigmesh.similar does. With --compare the second mesh is shown beside the first, and
a click on either colours both by distance to the clicked descriptor.

An SHD file gives the descriptors, with the points of its header (-header) or of -points.
Without one, the points are -points, or -count points drawn from the surface with -seed (as
sigmesh-points draws them), or the mesh's vertices with -vertices, and they are described
with the options of the sigmesh program given here (-sig, -nshells, -bandwidth, -scale,
-radius, -sigma, -max_resolution, -normalize, -mesh_grid, -threads). The page and three.js
come from this package and from Debian's libjs-three: nothing is fetched from elsewhere.
"""

import argparse
import json
import os
import signal
import sys
import threading
import time
import warnings
import webbrowser
from dataclasses import dataclass

import numpy as np

from . import _core
from .descriptors import options_of, points_box, run
from .points import read_points
from .shd import ShdError, read
from .similar import colours, nearest, query_positions
from .viewserver import ViewServer

THREE_DIR = "/usr/share/javascript/three"
PAGE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "page")

# Path on the page -> (file, content type). The files are read once, at start.
PAGE_FILES = {
    "/": (os.path.join(PAGE_DIR, "index.html"), "text/html; charset=utf-8"),
    "/view.js": (os.path.join(PAGE_DIR, "view.js"), "text/javascript; charset=utf-8"),
    "/view.css": (os.path.join(PAGE_DIR, "view.css"), "text/css; charset=utf-8"),
    "/three.min.js": (os.path.join(THREE_DIR, "three.min.js"), "text/javascript; charset=utf-8"),
    "/OrbitControls.js": (os.path.join(THREE_DIR, "examples", "js", "controls",
                                       "OrbitControls.js"), "text/javascript; charset=utf-8"),
}

DEFAULT_COUNT = 1000

# The sigmesh program's options that the viewer takes, as describe's keywords.
INTEGER_OPTIONS = (("-sig", "descriptor"), ("-nshells", "nshells"), ("-bandwidth", "bandwidth"),
                   ("-max_resolution", "max_resolution"), ("-normalize", "normalize"),
                   ("-threads", "threads"))
REAL_OPTIONS = (("-scale", "scale"), ("-sigma", "sigma"), ("-radius", "radius"))


class ViewError(Exception):
    """A failure of the viewer, with the message it prints; status 1 for an invalid argument,
    255 otherwise, as the program's."""

    def __init__(self, message, status=255):
        super().__init__(message)
        self.status = status


@dataclass
class Shape:
    """One mesh of the page: the mesh and its query points, and their descriptors and the
    radius of their balls once known (the radius stays None for an SHD file without header)."""
    name: str
    mesh: object
    positions: np.ndarray
    normals: np.ndarray
    descriptors: np.ndarray = None
    radius: float = None
    header: dict = None

    def buffers(self):
        """The binary buffers of the page (little-endian, one array each), by name, and the
        small facts it needs. Coordinates are sent relative to the mesh's box centre, which
        keeps float32 as precise as it can be for meshes far from the origin."""
        vertices = self.mesh.vertices  # a mesh has faces, and so vertices
        offset = (vertices.min(axis=0) + vertices.max(axis=0)) / 2
        owner = nearest(self.positions, vertices)
        data = {
            "vertices": (vertices - offset).astype("<f4"),
            "faces": self.mesh.faces.astype("<u4"),
            "owner": owner.astype("<u4"),
            "points": (np.asarray(self.positions, np.float64) - offset).astype("<f4"),
            "descriptors": np.ascontiguousarray(self.descriptors, "<f4"),
        }
        facts = {"name": self.name, "offset": offset.tolist(),
                 "nvertices": len(vertices), "nfaces": len(self.mesh.faces),
                 "npoints": len(self.positions), "nvalues": int(self.descriptors.shape[1]),
                 "radius": self.radius}
        return {name: array.tobytes() for name, array in data.items()}, facts


class Progress:
    """What the viewer is doing, for the page (progress.json) and the terminal."""

    def __init__(self, echo=None):
        self._lock = threading.Lock()
        self._state = {"state": "computing", "message": "Starting", "fraction": 0.0}
        self._echo = echo

    def report(self, message, fraction=None, state="computing"):
        with self._lock:
            self._state = {"state": state, "message": message, "fraction": fraction}
        if self._echo and state != "failed":  # a failure is printed where it is handled
            self._echo(message)

    def json(self):
        with self._lock:
            return json.dumps(self._state).encode()


def describe_with_progress(mesh, positions, normals, options, report, name="mesh",
                           part_seconds=1.0):
    """describe's rows of all the points, computed in parts on the distance grid of the whole
    set (so they are the rows of one call), with report(done, total) after each part.

    Every part builds the grid again. The first part, one point, measures about what that
    costs; later parts are made long enough (about part_seconds, and at least nine grids'
    time) that the rebuilds take a small share of the run."""
    box = points_box(positions)
    total = len(positions)
    rows, done, size, grid_seconds = [], 0, 1, None
    with warnings.catch_warnings(record=True) as warned:
        warnings.simplefilter("always", RuntimeWarning)
        while done < total:
            stop = min(total, done + size)
            began = time.perf_counter()
            try:
                rows.append(run(mesh, positions[done:stop], normals[done:stop], options, box,
                                name))
            except (RuntimeError, ValueError):
                # Said of the whole set, the message numbers the points as the user does.
                return run(mesh, positions, normals, options, box, name)
            seconds = time.perf_counter() - began
            if grid_seconds is None:
                grid_seconds = seconds
                size = max(1, min(total // 20, 64))
            else:
                per_point = max(seconds - grid_seconds, 1e-6) / (stop - done)
                size = max(1, int(max(part_seconds, 9 * grid_seconds) / per_point))
            done = stop
            report(done, total)
    if warned:
        # The parts' warnings count their own points: one warning of the whole set instead.
        warnings.warn(balls_missing_the_mesh(mesh, positions, options, name), RuntimeWarning)
    return np.concatenate(rows)


def balls_missing_the_mesh(mesh, positions, options, name):
    """What to say of the points farther than the radius from the mesh's bounding box."""
    radius = _core.run_radius(mesh, options, name)
    vertices = mesh.vertices
    low, high = vertices.min(axis=0) - radius, vertices.max(axis=0) + radius
    outside = np.flatnonzero(((positions < low) | (positions > high)).any(axis=1))
    first = outside[0] if len(outside) else 0
    return (f"{name}: {len(outside)} of {len(positions)} points lie farther than the radius "
            f"{radius:g} from the mesh's bounding box: their balls hold none of the surface "
            f"(the first is point {first})")


def load_shape(mesh_path, shd_path, points_path, args, points_hint=""):
    """The Shape of a mesh given on the command line, with its points (of points_path, or
    drawn as args say); its descriptors when an SHD file is given. ViewError when a file
    cannot be read or does not fit; points_hint says how to give the points of an SHD file
    without header."""
    name = os.path.basename(mesh_path)
    try:
        mesh = _core.read_mesh(mesh_path)
    except (OSError, RuntimeError, ValueError) as error:
        raise ViewError(f"{mesh_path}: {error}") from None
    try:
        if shd_path is not None:
            shd = read(shd_path)
            if shd.header is None and points_path is None:
                raise ValueError(f"{shd_path} has no header with the points: write it with "
                                 f"-header{points_hint}")
            positions = query_positions(shd, points_path).astype(np.float32)
            if not len(positions):
                raise ValueError(f"{shd_path} holds no descriptor")
            radius = shd.header["radius"] if shd.header else None
            return Shape(name, mesh, positions, np.zeros_like(positions), shd.descriptors,
                         radius, shd.header)
        if points_path is not None:
            positions, normals = read_points(points_path)
            if not len(positions):
                raise ValueError(f"{points_path} holds no point")
        elif args.vertices:
            positions, normals = _core.vertex_points(mesh)
        else:
            positions, normals = _core.sample_surface(mesh, args.count, args.seed)
    except (OSError, ShdError, ValueError, RuntimeError) as error:
        raise ViewError(str(error)) from None
    return Shape(name, mesh, positions, normals)


# The header fields of an SHD file that make its descriptors comparable, as describe's options.
COMPARABLE = (("descriptor_type", "descriptor"), ("nshells", "nshells"),
              ("bandwidth", "bandwidth"), ("sigma", "sigma"), ("radius_scale", "scale"))


def differences(shapes, options):
    """Before anything is computed: ViewError when the shapes' descriptors cannot be compared
    (their lengths differ), else the notes on the settings that differ between them."""
    def settings(shape):
        if shape.descriptors is None:
            return {field: getattr(options, key) for field, key in COMPARABLE}
        return shape.header  # None for an SHD file without header: nothing to say

    def length(shape):
        if shape.descriptors is not None:
            return shape.descriptors.shape[1]
        return options.nshells * _core.descriptor_values_per_shell(options.descriptor,
                                                                   options.bandwidth)

    lengths = [length(shape) for shape in shapes]
    if len(set(lengths)) > 1:
        raise ViewError("The descriptors of the two meshes differ in length ("
                        + " and ".join(map(str, lengths)) + "): compute them with the same "
                        "options")
    notes = []
    for first, second in zip(shapes, shapes[1:]):
        a, b = settings(first), settings(second)
        if a and b:
            fields = [f"{field} {a[field]:g} and {b[field]:g}" for field, _ in COMPARABLE
                      if a[field] != b[field]]
            if fields:
                notes.append(f"Note: the descriptors of {first.name} and {second.name} are "
                             f"made with other settings ({', '.join(fields)})")
    return notes


def compute(shapes, options, progress):
    """The descriptors of every shape that has none, with progress; ViewError on failure."""
    for shape in shapes:
        if shape.descriptors is not None:
            continue

        def report(done, total, shape=shape):
            progress.report(f"{shape.name}: {done} of {total} points described", done / total)

        progress.report(f"{shape.name}: describing {len(shape.positions)} points", 0.0)
        try:
            shape.radius = _core.run_radius(shape.mesh, options, shape.name)
            with warnings.catch_warnings(record=True) as warned:
                warnings.simplefilter("always", RuntimeWarning)
                shape.descriptors = describe_with_progress(shape.mesh, shape.positions,
                                                           shape.normals, options, report,
                                                           shape.name)
        except (RuntimeError, ValueError, MemoryError) as error:
            raise ViewError(f"{shape.name}: {str(error).strip()}") from None
        for warning in warned:
            progress.report(f"Warning: {warning.message}", 1.0)


def publish(server, shapes):
    """Puts the shapes' buffers and the scene's description on the server."""
    scene = {"panes": [], "colours": colours(np.linspace(0.0, 1.0, 256)).ravel().tolist()}
    for k, shape in enumerate(shapes):
        buffers, facts = shape.buffers()
        facts["buffers"] = {}
        for name, data in buffers.items():
            path = f"/mesh{k}/{name}.bin"
            server.publish(path, "application/octet-stream", data)
            facts["buffers"][name] = path.lstrip("/")
        scene["panes"].append(facts)
    server.publish("/scene.json", "application/json", json.dumps(scene).encode())


def page_files():
    """The bytes of the page's files by path; ViewError when one is missing."""
    files = {}
    for path, (source, content_type) in PAGE_FILES.items():
        try:
            with open(source, "rb") as f:
                files[path] = (content_type, f.read())
        except OSError as error:
            hint = " (Debian's libjs-three)" if source.startswith(THREE_DIR) else ""
            raise ViewError(f"The viewer needs {source}{hint}: {error.strerror}") from None
    return files


class _Parser(argparse.ArgumentParser):
    def _get_option_tuples(self, option_string):
        # Options are whole names, as the program's: argparse would take -sigm for -sigma
        # even without abbreviations, as single-dash options go through another path.
        return []

    def error(self, message):
        # An invalid argument ends with status 1, as it does for the program.
        raise ViewError(f"{self.prog}: {message}", 1)


def _parser():
    parser = _Parser(prog="python3 -m sigmesh.view", allow_abbrev=False,
                     description="Shows a mesh and its descriptors in the browser: a click "
                                 "colours the mesh by descriptor distance to the spot.")
    parser.add_argument("mesh", help="the mesh file")
    parser.add_argument("shd", nargs="?", help="its SHD file (default: computed here)")
    parser.add_argument("--compare", nargs="+", metavar=("MESH2", "SHD2"),
                        help="a second mesh, and its SHD file, shown beside the first")
    parser.add_argument("--port", type=int, default=0,
                        help="the port on 127.0.0.1 (default: a free one)")
    parser.add_argument("--open", action="store_true", help="open the page in the browser")
    parser.add_argument("-points", metavar="FILE",
                        help="the query points (for an SHD file: when it has no header)")
    parser.add_argument("-count", type=int, default=DEFAULT_COUNT, metavar="N",
                        help=f"points drawn from the surface (default {DEFAULT_COUNT})")
    parser.add_argument("-seed", type=int, default=0, metavar="S", help="seed of the drawing")
    parser.add_argument("-vertices", action="store_true", help="the vertices as query points")
    parser.add_argument("-mesh_grid", action="store_true", default=argparse.SUPPRESS,
                        help="distance grids around the meshes, not the points")
    for flag, key in INTEGER_OPTIONS:
        parser.add_argument(flag, dest=key, type=int, metavar="N", default=argparse.SUPPRESS)
    for flag, key in REAL_OPTIONS:
        parser.add_argument(flag, dest=key, type=float, metavar="X", default=argparse.SUPPRESS)
    return parser


def parse(argv):
    """The parsed arguments and describe's checked options; ViewError(status 1) otherwise."""
    args = _parser().parse_args(argv)
    if args.compare is not None and len(args.compare) > 2:
        raise ViewError("--compare takes a mesh and at most one SHD file", 1)
    if not 0 <= args.port <= 65535:
        raise ViewError(f"Invalid port: {args.port} (use 1 to 65535, or 0 for a free one)", 1)
    if args.seed < 0:
        raise ViewError(f"Invalid seed: {args.seed} (use 0 to 2^64 - 1)", 1)
    if args.count < 1:
        raise ViewError(f"Invalid number of points: {args.count} (use at least 1)", 1)
    given = {key: getattr(args, key) for _, key in INTEGER_OPTIONS + REAL_OPTIONS
             if hasattr(args, key)}
    if hasattr(args, "mesh_grid"):
        given["mesh_grid"] = True
    try:
        options = options_of(**given)
    except (TypeError, ValueError) as error:
        raise ViewError(str(error), 1) from None
    return args, options


def serve(args, options, out=sys.stdout, err=sys.stderr, ready=None):
    """Runs the viewer until interrupted; `ready` (a threading.Event) is set once the page
    has its data. Returns the exit status."""
    files = page_files()
    shapes = [load_shape(args.mesh, args.shd, args.points, args,
                         ", or give the points file with -points")]
    if args.compare:
        # -points belongs to the first mesh: the second has points of its own.
        shapes.append(load_shape(args.compare[0], (args.compare + [None])[1], None, args))
    for note in differences(shapes, options):
        print(note, file=err)
    try:
        server = ViewServer(args.port)
    except OSError as error:
        raise ViewError(f"Unable to listen on 127.0.0.1 port {args.port}: {error.strerror}")
    for path, (content_type, data) in files.items():
        server.publish(path, content_type, data)
    progress = Progress(lambda message: print(message, file=err, flush=True))
    server.publish("/progress.json", "application/json", progress.json)
    server.start()
    try:
        print(f"sigmesh.view: {server.address}", file=out, flush=True)
        if args.open:
            webbrowser.open(server.address)
        try:
            compute(shapes, options, progress)
            publish(server, shapes)
        except ViewError as error:
            progress.report(str(error), state="failed")
            time.sleep(1.0)  # long enough for an open page to show why
            raise
        progress.report("Ready: click a mesh to colour it by descriptor distance; the key b "
                        "shows the ball the descriptor covers, p the query points "
                        "(Ctrl-C ends the viewer)", 1.0, "ready")
        if ready is not None:
            ready.set()
        threading.Event().wait()
    except KeyboardInterrupt:
        pass
    finally:
        server.stop()
    return 0


def main(argv=None):
    # Ended by a signal, the viewer closes its server as it does on Ctrl-C.
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit(0))
    try:
        args, options = parse(argv)
        return serve(args, options)
    except ViewError as error:
        print(error, file=sys.stderr)
        return error.status


if __name__ == "__main__":
    sys.exit(main())
