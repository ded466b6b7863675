"""SHD descriptor files, as the sigmesh program writes them, read and written with numpy.

    from sigmesh import read_shd, write_shd
    shd = read_shd("out.shd")
    shd.descriptors      # float32 array, one row per point
    shd.header           # dict of the run's parameters, or None without -header
    shd.positions, shd.normals   # float32 arrays (P x 3), or None without -header
    write_shd("copy.shd", shd.descriptors, shd.header, shd.positions, shd.normals)

Run as a command (python3 -m sigmesh.shd file.shd ...) it prints a summary of each file.
This module needs numpy only, not the compiled part of the package.
"""

import os
import stat
import sys
from dataclasses import dataclass
from typing import Optional

import numpy as np

from ._files import write_whole

MAGIC = 0xFAC6804F
HEADER_SIZE = 76
POINT_SIZE = 24

# The header fields a caller of write() gives, in file order after the magic number and the
# number of points.
HEADER_FIELDS = ("descriptor_type", "radius", "radius_scale", "nshells", "bandwidth", "sigma")

_header_dtype = np.dtype([
    ("magic", "<u4"), ("npoints", "<i4"), ("descriptor_type", "<i4"),
    ("radius", "<f8"), ("radius_scale", "<f8"), ("nshells", "<i4"),
    ("bandwidth", "<i4"), ("sigma", "<f8"), ("reserved", "V32"),
])
assert _header_dtype.itemsize == HEADER_SIZE


class ShdError(ValueError):
    """The file is not a well-formed SHD file."""


@dataclass
class ShdFile:
    header: Optional[dict]
    positions: Optional[np.ndarray]
    normals: Optional[np.ndarray]
    descriptors: np.ndarray


def descriptor_length(descriptor_type, nshells, bandwidth):
    """Number of values of one descriptor: S, S B, S B**2 or 2 S B**2 for types 0 to 3."""
    per_shell = {0: 1, 1: bandwidth, 2: bandwidth ** 2, 3: 2 * bandwidth ** 2}
    if descriptor_type not in per_shell:
        raise ValueError(f"Invalid descriptor type: {descriptor_type} (use 0, 1, 2 or 3)")
    return nshells * per_shell[descriptor_type]


def file_size(npoints, length, header):
    """The size in bytes of an SHD file of npoints rows of `length` values, with or without
    the header."""
    return (HEADER_SIZE + POINT_SIZE * npoints if header else 0) + npoints * (4 + 4 * length)


def _read_records(data, offset, path, header=None):
    """The records from offset on. With a header every record holds the number of values its
    type, shells and bandwidth give; without one, the first record's count sets it."""
    rows = []
    length = expected = None
    if header is not None:
        kind, shells, bandwidth = (header[key] for key in ("descriptor_type", "nshells",
                                                               "bandwidth"))
        try:
            expected = descriptor_length(kind, shells, bandwidth)
        except ValueError:
            raise ShdError(f"{path}: unknown descriptor type {kind} in the header "
                           "(0, 1, 2 or 3)") from None
    while offset < len(data):
        k = len(rows)
        if offset + 4 > len(data):
            raise ShdError(f"{path}: truncated count of record {k} at byte {offset}")
        n = int(np.frombuffer(data, "<i4", 1, offset)[0])
        if expected is not None and n != expected:
            raise ShdError(f"{path}: record {k} at byte {offset} holds {n} values; the header "
                           f"(type {kind}, {shells} shells, bandwidth {bandwidth}) gives "
                           f"{expected}")
        if n < 0 or (length is not None and n != length):
            raise ShdError(f"{path}: bad value count {n} of record {k} at byte {offset}")
        length = n
        end = offset + 4 + 4 * n
        if end > len(data):
            raise ShdError(f"{path}: truncated record {k} at byte {offset}")
        rows.append(np.frombuffer(data, "<f4", n, offset + 4))
        offset = end
    if not rows:
        return np.zeros((0, 0), dtype=np.float32)
    return np.vstack(rows)


def read(path) -> ShdFile:
    """Reads an SHD file, with or without header (told apart by the magic number)."""
    # A pipe would block the open and a device never end; a regular file's size bounds the
    # read.
    if os.path.exists(path) and not stat.S_ISREG(os.stat(path).st_mode):
        raise ShdError(f"{path}: not a regular file")
    with open(path, "rb") as f:
        data = f.read()
    header = positions = normals = None
    offset = 0
    if len(data) >= 4 and int(np.frombuffer(data, "<u4", 1, 0)[0]) == MAGIC:
        if len(data) < HEADER_SIZE:
            raise ShdError(f"{path}: truncated header")
        fields = np.frombuffer(data, _header_dtype, 1, 0)[0]
        header = {name: fields[name].item() for name in _header_dtype.names if name != "reserved"}
        npoints = header["npoints"]
        offset = HEADER_SIZE + POINT_SIZE * npoints
        if npoints < 0 or offset > len(data):
            raise ShdError(f"{path}: header names {npoints} points that the file does not hold")
        points = np.frombuffer(data, "<f4", 6 * npoints, HEADER_SIZE).reshape(npoints, 6)
        positions, normals = points[:, :3].copy(), points[:, 3:].copy()
    descriptors = _read_records(data, offset, path, header)
    if header is not None and len(descriptors) != header["npoints"]:
        raise ShdError(f"{path}: {len(descriptors)} records for {header['npoints']} points")
    return ShdFile(header, positions, normals, descriptors)


def _triples(values, name, count):
    array = np.asarray(values)
    if array.dtype.kind not in "iuf" or array.shape != (count, 3):
        raise ValueError(f"{name} must be a real array of shape ({count}, 3), not "
                         f"{array.dtype} {array.shape}")
    return array


def _header_bytes(header, npoints):
    missing = [key for key in HEADER_FIELDS if key not in header]
    if missing:
        raise ValueError(f"header lacks {', '.join(missing)}")
    if header.get("npoints", npoints) != npoints:
        raise ValueError(f"header names {header['npoints']} points for {npoints} descriptors")
    record = np.zeros((), _header_dtype)
    record["magic"], record["npoints"] = MAGIC, npoints
    for key in HEADER_FIELDS:
        record[key] = header[key]
    return record.tobytes()


def write(path, descriptors, header=None, positions=None, normals=None):
    """Writes an SHD file as the program does: with a header when `header` is given, then one
    record (count, values) per row of `descriptors` (a 2D array, stored as float32).

    header is a dict like the one read() returns: descriptor_type, radius, radius_scale,
    nshells, bandwidth and sigma (npoints, when present, must equal the number of rows).
    With a header, positions (P x 3) are required and normals (P x 3) default to zero; both
    are stored as float32. The length of the rows must agree with the header's type, shells
    and bandwidth. An existing file is replaced only once the new one is whole.
    """
    values = np.asarray(descriptors)
    if values.ndim != 2 or values.dtype.kind not in "iuf":
        raise ValueError(f"descriptors must be a real 2D array, not {values.dtype} {values.shape}")
    data = b""
    if header is not None:
        data = header_bytes(header, positions, normals, values.shape[1], len(values))
    elif positions is not None or normals is not None:
        raise ValueError("positions and normals are written only with a header")
    write_whole(path, data, record_bytes(values))


def header_bytes(header, positions, normals, length, npoints=None):
    """The header and point records of an SHD file of rows of `length` values (see write);
    npoints defaults to the number of positions."""
    if positions is None:
        raise ValueError("a header needs the positions of the points")
    npoints = len(positions) if npoints is None else npoints
    data = _header_bytes(header, npoints)
    expected = descriptor_length(header["descriptor_type"], header["nshells"],
                                 header["bandwidth"])
    if length != expected and npoints:
        raise ValueError(f"descriptors of {length} values for a header that gives {expected}")
    points = np.zeros((npoints, 6), "<f4")
    points[:, :3] = _triples(positions, "positions", npoints)
    if normals is not None:
        points[:, 3:] = _triples(normals, "normals", npoints)
    return data + points.tobytes()


def record_bytes(descriptors):
    """The records (count, values as float32) of the rows of a 2D array."""
    values = np.asarray(descriptors)
    npoints, length = values.shape
    records = np.zeros(npoints, np.dtype([("count", "<i4"), ("values", "<f4", (length,))]))
    records["count"] = length
    records["values"] = values
    return records.tobytes()


def summary(path) -> str:
    shd = read(path)
    lines = [f"{path}:"]
    if shd.header is None:
        lines.append("  header: none")
    else:
        for key in ("npoints",) + HEADER_FIELDS:
            lines.append(f"  {key} = {shd.header[key]}")
    rows, cols = shd.descriptors.shape
    lines.append(f"  descriptors = {rows} x {cols}")
    if rows and cols:
        norms = np.linalg.norm(shd.descriptors.astype(np.float64), axis=1)
        lines.append(f"  norm min/mean/max = {norms.min():g} {norms.mean():g} {norms.max():g}")
    return "\n".join(lines)


def main(argv):
    if len(argv) < 2:
        print(f"Usage: {os.path.basename(argv[0])} file.shd ...", file=sys.stderr)
        return 1
    status = 0
    for path in argv[1:]:
        try:
            print(summary(path))
        except (OSError, ShdError) as error:
            print(error, file=sys.stderr)
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
