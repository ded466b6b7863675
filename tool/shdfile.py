#!/usr/bin/env python3
"""Reads SHD descriptor files written by sigmesh.

    import shdfile
    shd = shdfile.read("out.shd")
    shd.descriptors      # float32 array, one row per point
    shd.header           # dict of the run's parameters, or None without -header
    shd.positions, shd.normals   # float32 arrays (P x 3), or None without -header

Run as a command it prints a summary of each file named on the command line.
"""

import sys
from dataclasses import dataclass
from typing import Optional

import numpy as np

MAGIC = 0xFAC6804F
HEADER_SIZE = 76
POINT_SIZE = 24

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


def _read_records(data, offset, path):
    rows = []
    length = None
    while offset < len(data):
        if offset + 4 > len(data):
            raise ShdError(f"{path}: truncated count at byte {offset}")
        n = int(np.frombuffer(data, "<i4", 1, offset)[0])
        if n < 0 or (length is not None and n != length):
            raise ShdError(f"{path}: bad value count {n} at byte {offset}")
        length = n
        end = offset + 4 + 4 * n
        if end > len(data):
            raise ShdError(f"{path}: truncated record at byte {offset}")
        rows.append(np.frombuffer(data, "<f4", n, offset + 4))
        offset = end
    if not rows:
        return np.zeros((0, 0), dtype=np.float32)
    return np.vstack(rows)


def read(path) -> ShdFile:
    """Reads an SHD file, with or without header (told apart by the magic number)."""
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
    descriptors = _read_records(data, offset, path)
    if header is not None and len(descriptors) != header["npoints"]:
        raise ShdError(f"{path}: {len(descriptors)} records for {header['npoints']} points")
    return ShdFile(header, positions, normals, descriptors)


def summary(path) -> str:
    shd = read(path)
    lines = [f"{path}:"]
    if shd.header is None:
        lines.append("  header: none")
    else:
        for key in ("npoints", "descriptor_type", "radius", "radius_scale", "nshells",
                    "bandwidth", "sigma"):
            lines.append(f"  {key} = {shd.header[key]}")
    rows, cols = shd.descriptors.shape
    lines.append(f"  descriptors = {rows} x {cols}")
    if rows and cols:
        norms = np.linalg.norm(shd.descriptors.astype(np.float64), axis=1)
        lines.append(f"  norm min/mean/max = {norms.min():g} {norms.mean():g} {norms.max():g}")
    return "\n".join(lines)


def main(argv):
    if len(argv) < 2:
        print("Usage: shdfile.py file.shd ...", file=sys.stderr)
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
