// Work split over threads that the system may not all grant.
#ifndef SIGMESH_FOUNDATION_RNTHREADS_H
#define SIGMESH_FOUNDATION_RNTHREADS_H

#include <pthread.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>

// One piece of RNSplitAcross's work, as a thread runs it.
template <typename Work>
struct RNThreadPiece {
  Work* work;
  size_t first, count;
  int index;
  pthread_t thread;
  bool started;
};

template <typename Work>
void* RNRunThreadPiece(void* argument) {
  RNThreadPiece<Work>* piece = static_cast<RNThreadPiece<Work>*>(argument);
  (*piece->work)(piece->first, piece->count, piece->index);
  return nullptr;
}

// Runs work(first, count, t) over [0, n) in min(nthreads, n) contiguous pieces t, one per
// thread. Pieces the system has no thread for run on the calling thread: same work, same
// result; so does everything, as piece 0, when there is no memory to describe the pieces.
template <typename Work>
void RNSplitAcross(size_t n, int nthreads, Work work) {
  size_t pieces = std::max<size_t>(1, std::min<size_t>((size_t)std::max(1, nthreads), n));
  std::unique_ptr<RNThreadPiece<Work>[]> all(
      pieces > 1 ? new (std::nothrow) RNThreadPiece<Work>[pieces] : nullptr);
  if (!all) {
    work((size_t)0, n, 0);
    return;
  }
  bool threads_left = true;
  for (size_t t = 0; t < pieces; t++) {
    RNThreadPiece<Work>& piece = all[t];
    piece = RNThreadPiece<Work>{&work,  n * t / pieces, n * (t + 1) / pieces - n * t / pieces,
                                (int)t, pthread_t(),    false};
    if (threads_left) {
      piece.started = (pthread_create(&piece.thread, nullptr, RNRunThreadPiece<Work>, &piece) == 0);
      threads_left = piece.started;
    }
    if (!piece.started) work(piece.first, piece.count, piece.index);
  }
  for (size_t t = 0; t < pieces; t++) {
    if (all[t].started) pthread_join(all[t].thread, nullptr);
  }
}

#endif
