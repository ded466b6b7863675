"""Points files of the sigmesh program (its -points input): headerless records of six
little-endian float32 values, the position and then the normal of one query point."""

import numpy as np

from ._files import write_whole

RECORD_SIZE = 24


def as_point_triples(values, name):
    """values as a float64 array of shape (P, 3) of finite numbers, P at least 1; ValueError
    (TypeError for a value numpy cannot read as an array) saying what is wrong otherwise."""
    array = np.asarray(values)
    if array.dtype.kind not in "iuf":
        raise ValueError(f"{name} must hold real numbers, not {array.dtype}")
    if array.ndim != 2 or array.shape[1] != 3:
        raise ValueError(f"{name} must have shape (n, 3), not {array.shape}")
    if len(array) == 0:
        raise ValueError(f"{name} must hold at least one point")
    array = np.ascontiguousarray(array, dtype=np.float64)
    bad = np.flatnonzero(~np.isfinite(array).all(axis=1))
    if len(bad):
        raise ValueError(f"Point {bad[0]} of {name} is not finite: {array[bad[0]].tolist()}")
    return array


def write_points(path, positions, normals=None):
    """Writes a points file for `sigmesh mesh out.shd -points path`.

    positions: (P, 3) real numbers; normals: (P, 3), or None for zero normals (the program
    only carries them into the SHD header). Both are stored as float32, the precision the
    program reads; a value that is not finite there raises ValueError, as does an empty set
    of points (the program refuses an empty points file).
    """
    positions = as_point_triples(positions, "positions")
    records = np.zeros((len(positions), 6), "<f4")
    with np.errstate(over="ignore"):  # what overflows is refused below
        records[:, :3] = positions
        if normals is not None:
            normals = as_point_triples(normals, "normals")
            if len(normals) != len(records):
                raise ValueError(f"{len(normals)} normals for {len(records)} positions")
            records[:, 3:] = normals
    bad = np.flatnonzero(~np.isfinite(records).all(axis=1))
    if len(bad):
        raise ValueError(f"Point {bad[0]} does not fit single precision")
    write_whole(path, records.tobytes())


def read_points(path):
    """Reads a points file: returns (positions, normals), two (P, 3) float32 arrays. An
    incomplete last record is ignored, as the program does."""
    with open(path, "rb") as f:
        return points_of_bytes(f.read())


def points_of_bytes(data):
    """The (positions, normals) of the bytes of a points file, as read_points gives them."""
    count = len(data) // RECORD_SIZE
    records = np.frombuffer(data, "<f4", 6 * count).reshape(count, 6)
    return records[:, :3].copy(), records[:, 3:].copy()
