"""Correspondences between two descriptor sets: nearest neighbours in descriptor space."""

import numpy as np

# Above this many values per row a k-d tree visits most of its leaves, and the graph index
# answers the same queries far sooner (bench/register_bench.py --match measures both).
KDTREE_MAX_DIMENSIONS = 128


def descriptor_rows(values, name):
    """values as a C-contiguous float32 (n, d) array of finite numbers with n >= 1; ValueError
    saying what is wrong otherwise."""
    array = np.asarray(values)
    if array.dtype.kind not in "iuf":
        raise ValueError(f"{name} must hold real numbers, not {array.dtype}")
    if array.ndim != 2:
        raise ValueError(f"{name} must have shape (n, d), not {array.shape}")
    if array.shape[0] == 0:
        raise ValueError(f"{name} is empty: there is nothing to match")
    if array.shape[1] == 0:
        raise ValueError(f"{name} has rows of no values")
    array = np.ascontiguousarray(array, dtype=np.float32)
    bad = np.flatnonzero(~np.isfinite(array).all(axis=1))
    if len(bad):
        raise ValueError(f"Row {bad[0]} of {name} is not finite ({len(bad)} such rows)")
    return array


class _Index:
    """Nearest rows of one descriptor set, exact by k-d tree or approximate by graph."""

    def __init__(self, rows, method, threads, seed, repeatable):
        self.rows = rows
        if method == "auto":
            method = "kdtree" if rows.shape[1] <= KDTREE_MAX_DIMENSIONS else "hnsw"
        if method == "hnsw" and len(rows) < 2:
            method = "kdtree"
        self.method, self.threads = method, threads
        if method == "kdtree":
            from scipy.spatial import cKDTree
            self.tree = cKDTree(rows)
        elif method == "hnsw":
            import hnswlib
            self.graph = hnswlib.Index(space="l2", dim=rows.shape[1])
            # ef and M trade build time for recall; these keep recall above 0.99 on
            # descriptors of real meshes.
            self.graph.init_index(max_elements=len(rows), ef_construction=100, M=16,
                                  random_seed=seed)
            # Threads insert in the order they get to, which changes the graph.
            self.graph.set_num_threads(1 if repeatable else threads if threads > 0 else -1)
            self.graph.add_items(rows, np.arange(len(rows)))
            self.graph.set_num_threads(threads if threads > 0 else -1)
            self.graph.set_ef(64)
        else:
            raise ValueError(f"Unknown method: {method!r} (use 'auto', 'kdtree' or 'hnsw')")

    def query(self, queries, k):
        """(indices, distances), each (n, k), nearest first; k is at most the rows."""
        k = min(k, len(self.rows))
        if self.method == "kdtree":
            distances, indices = self.tree.query(queries, k=k, workers=self.threads or -1)
            shape = (len(queries), k)
            distances, indices = distances.reshape(shape), indices.reshape(shape)
        else:
            indices, squared = self.graph.knn_query(queries, k=k)
            distances = np.sqrt(np.maximum(squared, 0.0))
        return indices.astype(np.int64), distances.astype(np.float64)


def match(descriptors_a, descriptors_b, *, mutual=True, ratio=None, max_distance=None,
          method="auto", threads=0, seed=0, repeatable=False):
    """Corresponding rows of two descriptor sets: for every row of descriptors_a its nearest
    row of descriptors_b by Euclidean distance, kept when it passes the filters.

    descriptors_a, descriptors_b: (n, d) and (m, d) arrays of the same d (rows of describe).
    mutual:    keep a pair only when the row of a is also the nearest to its row of b.
    ratio:     keep a pair only when its distance is below `ratio` times the distance to the
               second-nearest row of b (Lowe's test; 0.8 is usual); None keeps all.
    max_distance: keep pairs closer than this; None keeps all.
    method:    'kdtree' (exact, scipy's cKDTree), 'hnsw' (approximate graph search, hnswlib)
               or 'auto': the k-d tree up to 128 values per row, the graph above.
    threads:   threads of the search; 0 for every core.
    seed:      seed of the graph's construction.
    repeatable: build the graph on one thread, so that the same seed gives the same pairs on
               every run (slower to build; the k-d tree's pairs are always the same).

    Returns (pairs, distances): an (M, 2) int64 array of (row of a, row of b), ordered by the
    row of a, and the (M,) float64 distances. ValueError for rows of different lengths, an
    empty set, a row that is not finite or a filter out of range.
    """
    a = descriptor_rows(descriptors_a, "descriptors_a")
    b = descriptor_rows(descriptors_b, "descriptors_b")
    if a.shape[1] != b.shape[1]:
        raise ValueError(f"Descriptors of different lengths: {a.shape[1]} values per row in "
                         f"descriptors_a, {b.shape[1]} in descriptors_b")
    if ratio is not None and not 0.0 < ratio <= 1.0:
        raise ValueError(f"ratio must lie in (0, 1], not {ratio}")
    if max_distance is not None and not max_distance > 0.0:
        raise ValueError(f"max_distance must be positive, not {max_distance}")
    index_b = _Index(b, method, threads, seed, repeatable)
    indices, distances = index_b.query(a, 2 if ratio is not None else 1)
    nearest, distance = indices[:, 0], distances[:, 0]
    keep = np.ones(len(a), bool)
    if ratio is not None and indices.shape[1] > 1:
        keep &= distance < ratio * distances[:, 1]
    if max_distance is not None:
        keep &= distance < max_distance
    if mutual:
        index_a = _Index(a, index_b.method, threads, seed, repeatable)
        back, _ = index_a.query(b, 1)
        keep &= back[nearest, 0] == np.arange(len(a))
    rows = np.flatnonzero(keep)
    return np.stack([rows, nearest[rows]], axis=1), distance[rows]
