"""Where on a mesh the shape looks like it does around one query point.

    python3 -m sigmesh.similar mesh file.shd index [-o out.ply] [--points points.bin] [--cloud]

Colours by descriptor distance to query point `index` (0-based): the chosen point and those
whose descriptors are nearest to its descriptor are yellow, the farthest dark purple. The
positions of the query points come from the SHD file's header (write it with -header) or from
the points file the run read (--points). The PLY file (binary, vertex colours, the distance
as the vertices' "quality") holds the mesh with every vertex coloured as its nearest query
point, which is exact when the points are the mesh's vertices (sigmesh-points -vertices);
with --cloud it holds the query points alone. Without -o it is file-similar-<index>.ply.
"""

import argparse
import os
import sys

import numpy as np

from ._files import refuse_input_as_output, write_whole
from ._optional import require
from .points import read_points
from .shd import ShdError, read


def descriptor_distances(descriptors, index):
    """Euclidean distance of every row to row `index`."""
    x = np.asarray(descriptors, np.float64)
    if not 0 <= index < len(x):
        raise ValueError(f"point index {index} is not in 0 to {len(x) - 1}")
    return np.linalg.norm(x - x[index], axis=1)


def colours(distances):
    """RGB bytes of the distances: yellow for 0, dark purple for the largest."""
    import matplotlib
    largest = float(distances.max()) if len(distances) else 0.0
    scaled = distances / largest if largest > 0 else np.zeros_like(distances)
    return (matplotlib.colormaps["viridis_r"](scaled)[:, :3] * 255).round().astype(np.uint8)


def write_ply(path, vertices, rgb, quality, faces=None, comment=""):
    """A binary little-endian PLY file of coloured vertices, and faces when given."""
    faces = np.zeros((0, 3), np.int32) if faces is None else np.asarray(faces)
    vertices = np.asarray(vertices, np.float64)
    # Float properties only when they hold every coordinate exactly.
    exact = np.array_equal(vertices.astype(np.float32).astype(np.float64), vertices)
    xyz_type, xyz_name = ("<f4", "float") if exact else ("<f8", "double")
    vertex = np.zeros(len(vertices), [("xyz", xyz_type, 3), ("rgb", "u1", 3), ("quality", "<f4")])
    vertex["xyz"], vertex["rgb"], vertex["quality"] = vertices, rgb, quality
    face = np.zeros(len(faces), [("n", "u1"), ("corners", "<i4", 3)])
    face["n"], face["corners"] = 3, faces
    header = ["ply", "format binary_little_endian 1.0"]
    header += [f"comment {comment}"] if comment else []
    header += [f"element vertex {len(vertices)}"]
    header += [f"property {xyz_name} {axis}" for axis in "xyz"]
    header += [f"property uchar {c}" for c in ("red", "green", "blue")]
    header += ["property float quality", f"element face {len(faces)}",
               "property list uchar int vertex_indices", "end_header"]
    write_whole(path, ("\n".join(header) + "\n").encode("ascii"), vertex.tobytes(),
                face.tobytes())


def query_positions(shd, points_path):
    if points_path is not None:
        positions, _ = read_points(points_path)
    elif shd.positions is not None:
        positions = shd.positions
    else:
        raise ValueError("the SHD file has no header with the points: write it with -header, "
                         "or give the points file with --points")
    if len(positions) != len(shd.descriptors):
        raise ValueError(f"{len(positions)} points for {len(shd.descriptors)} descriptors")
    return positions


def nearest(points, targets):
    """Index of the nearest of `points` to every target."""
    spatial = require("scipy.spatial", "python3-scipy", "sigmesh.similar")
    return spatial.cKDTree(np.asarray(points, np.float64)).query(np.asarray(targets, np.float64))[1]


def similar(mesh, shd, index, out, points_path=None, cloud=False, comment=""):
    """Writes the PLY picture of the descriptor distances to point `index` of an ShdFile."""
    positions = query_positions(shd, points_path)
    distances = descriptor_distances(shd.descriptors, index)
    if cloud:
        write_ply(out, positions, colours(distances), distances, comment=comment)
        return
    vertices = mesh.vertices
    owner = nearest(positions, vertices)
    write_ply(out, vertices, colours(distances)[owner], distances[owner], mesh.faces, comment)


def main(argv=None):
    parser = argparse.ArgumentParser(
        prog="python3 -m sigmesh.similar",
        description="Colours a mesh by descriptor distance to one query point (PLY file).")
    parser.add_argument("mesh", help="the mesh file of the run")
    parser.add_argument("shd", help="the SHD file of the run")
    parser.add_argument("index", type=int, help="the query point, 0-based")
    parser.add_argument("-o", "--output", help="PLY file (default: file-similar-<index>.ply)")
    parser.add_argument("--points", help="the points file of the run, for an SHD without header")
    parser.add_argument("--cloud", action="store_true", help="write the query points alone")
    args = parser.parse_args(argv)
    out = args.output or f"{os.path.splitext(args.shd)[0]}-similar-{args.index}.ply"
    try:
        from . import read_mesh
        refuse_input_as_output(out, {"mesh": args.mesh, "SHD": args.shd, "points": args.points})
        shd = read(args.shd)
        mesh = None if args.cloud else read_mesh(args.mesh)
        similar(mesh, shd, args.index, out, args.points, args.cloud,
                f"sigmesh.similar: descriptor distance to point {args.index} of "
                f"{os.path.basename(args.shd)}")
    except (OSError, ShdError, ValueError, RuntimeError) as error:
        print(f"sigmesh.similar: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
