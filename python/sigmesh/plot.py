"""Pictures of the descriptors of an SHD file.

    python3 -m sigmesh.plot file.shd [-o out.png] [--type T] [--nshells S] [--bandwidth B]

For one point: a heat map of its values, shells by degrees for type 1, shells by coefficients
(l, m) for types 2 and 3 (the moduli), one column of shells for type 0. For several points:
a 2D embedding of all descriptors by principal components, coloured by point order, beside
the matrix of Euclidean distances between up to --matrix-points of them (evenly chosen).
The layout of the values comes from the file's header (-header); without one it is taken
from --type, --nshells and --bandwidth, by default the program's 32 shells and bandwidth 16
with the type that fits the length of the rows. Without -o the picture is file.png.
"""

import argparse
import os
import sys

import numpy as np

from ._files import refuse_input_as_output, replacing
from .shd import ShdError, descriptor_length, read


def _pyplot():
    import matplotlib
    matplotlib.use("Agg")  # files only: no display needed
    import matplotlib.pyplot as plt
    return plt


def layout(shd, descriptor_type=None, nshells=None, bandwidth=None):
    """(type, nshells, bandwidth) of the file's rows: from the header, then the arguments, then
    the program's defaults; the type, when unknown, is the one that fits the row length."""
    header = shd.header or {}
    nshells = header.get("nshells", nshells or 32)
    bandwidth = header.get("bandwidth", bandwidth or 16)
    descriptor_type = header.get("descriptor_type", descriptor_type)
    length = shd.descriptors.shape[1]
    types = [descriptor_type] if descriptor_type is not None else range(4)
    for t in types:
        if descriptor_length(t, nshells, bandwidth) == length:
            return t, nshells, bandwidth
    raise ValueError(f"rows of {length} values are no descriptor of type "
                     f"{'0 to 3' if descriptor_type is None else descriptor_type} with {nshells} "
                     f"shells and bandwidth {bandwidth}; give --type, --nshells and --bandwidth")


def shell_image(values, descriptor_type, nshells, bandwidth):
    """One descriptor as a (shells x columns) image: degrees for type 1, coefficients (l, m)
    in the file's order for types 2 and 3 (moduli for 3), one column for type 0."""
    rows = np.asarray(values, np.float64).reshape(nshells, -1)
    if descriptor_type == 3:
        rows = np.hypot(rows[:, 0::2], rows[:, 1::2])
    return rows


def pca(descriptors, components=2):
    """Coordinates of the rows on their first principal axes, and the share of the variance
    each axis explains."""
    x = np.asarray(descriptors, np.float64)
    x = x - x.mean(axis=0)
    u, s, _ = np.linalg.svd(x, full_matrices=False)
    coords = np.zeros((len(x), components))
    k = min(components, len(s))
    coords[:, :k] = u[:, :k] * s[:k]
    total = float((s ** 2).sum())
    shares = [(float(s[i] ** 2) / total if total > 0 and i < len(s) else 0.0)
              for i in range(components)]
    return coords, shares


def distance_matrix(descriptors):
    x = np.asarray(descriptors, np.float64)
    squares = (x ** 2).sum(axis=1)
    d2 = squares[:, None] + squares[None, :] - 2 * x @ x.T
    return np.sqrt(np.maximum(d2, 0))


def plot_one(plt, shd, kind, title):
    descriptor_type, nshells, bandwidth = kind
    image = shell_image(shd.descriptors[0], *kind)
    figure, axes = plt.subplots(figsize=(7, 5))
    shown = axes.imshow(image, aspect="auto", origin="lower", interpolation="nearest",
                        cmap="viridis")
    axes.set_ylabel("shell")
    if descriptor_type == 1:
        axes.set_xlabel("degree l")
    elif descriptor_type in (2, 3):
        axes.set_xlabel("coefficient (l, m), l = 0 ... B - 1, m = -l ... l")
        # Degree l starts at column l**2; label degrees whose starts lie well apart.
        degrees, last = [], None
        for l in range(bandwidth):
            if last is None or l * l - last >= bandwidth * bandwidth / 10:
                degrees.append(l)
                last = l * l
        axes.set_xticks([l * l for l in degrees], [f"l={l}" for l in degrees])
    else:
        axes.set_xticks([])
    figure.colorbar(shown, ax=axes, label="modulus" if descriptor_type == 3 else "value")
    where = ""
    if shd.positions is not None:
        where = " at ({:.3g}, {:.3g}, {:.3g})".format(*shd.positions[0])
    axes.set_title(f"{title}: type {descriptor_type} descriptor{where}")
    return figure


def plot_many(plt, shd, kind, title, matrix_points):
    count = len(shd.descriptors)
    coords, shares = pca(shd.descriptors)
    figure, (left, right) = plt.subplots(1, 2, figsize=(12, 5.2))
    dots = left.scatter(coords[:, 0], coords[:, 1], c=np.arange(count), cmap="viridis", s=12)
    figure.colorbar(dots, ax=left, label="point")
    left.set_xlabel(f"first principal axis ({100 * shares[0]:.0f}% of the variance)")
    left.set_ylabel(f"second principal axis ({100 * shares[1]:.0f}%)")
    left.set_title(f"{count} type {kind[0]} descriptors")
    # Ordered along the first axis, similar points sit together and the matrix shows blocks.
    chosen = np.unique(np.linspace(0, count - 1, min(count, matrix_points)).round().astype(int))
    chosen = chosen[np.argsort(coords[chosen, 0], kind="stable")]
    shown = right.imshow(distance_matrix(shd.descriptors[chosen]), cmap="magma",
                         interpolation="nearest")
    figure.colorbar(shown, ax=right, label="Euclidean distance")
    right.set_xticks([])
    right.set_yticks([])
    right.set_xlabel("points in the order of the first principal axis")
    right.set_title("distances" + ("" if len(chosen) == count else f" of {len(chosen)} points"))
    figure.suptitle(title)
    figure.tight_layout()
    return figure


def plot(shd, out, title="", descriptor_type=None, nshells=None, bandwidth=None,
         matrix_points=300):
    """Draws the descriptors of an ShdFile (read_shd) into the picture file `out`, which is
    replaced only by the whole new picture."""
    if len(shd.descriptors) == 0:
        raise ValueError("the file holds no descriptors")
    kind = layout(shd, descriptor_type, nshells, bandwidth)
    plt = _pyplot()
    if len(shd.descriptors) == 1:
        figure = plot_one(plt, shd, kind, title)
    else:
        figure = plot_many(plt, shd, kind, title, matrix_points)
    try:
        # The temporary file keeps the extension, which chooses the picture's format.
        with replacing(out, os.path.splitext(out)[1]) as name:
            figure.savefig(name, dpi=100)
    finally:
        plt.close(figure)


def main(argv=None):
    parser = argparse.ArgumentParser(prog="python3 -m sigmesh.plot",
                                     description="Draws the descriptors of an SHD file.")
    parser.add_argument("shd", help="SHD file written by sigmesh")
    parser.add_argument("-o", "--output", help="picture file (default: the SHD name with .png)")
    parser.add_argument("--type", type=int, choices=range(4), help="descriptor type, without header")
    parser.add_argument("--nshells", type=int, help="shells, without header (default 32)")
    parser.add_argument("--bandwidth", type=int, help="bandwidth, without header (default 16)")
    parser.add_argument("--matrix-points", type=int, default=300,
                        help="most points in the distance matrix (default 300)")
    args = parser.parse_args(argv)
    out = args.output or os.path.splitext(args.shd)[0] + ".png"
    try:
        refuse_input_as_output(out, {"SHD": args.shd})
        plot(read(args.shd), out, os.path.basename(args.shd), args.type, args.nshells,
             args.bandwidth, max(1, args.matrix_points))
    except (OSError, ShdError, ValueError) as error:
        print(f"sigmesh.plot: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
