// Values that belong to the records of a mesh but are kept beside them, by record id, so
// that a mesh pays for a cached or general-purpose value only once a record of that kind
// has one. Storage comes in pages that never move once made: a reference to an entry stays
// good while the mesh grows.
#ifndef SIGMESH_MESH_R3MESHSIDEVALUES_H
#define SIGMESH_MESH_R3MESHSIDEVALUES_H

#include <cstddef>
#include <cstdlib>
#include <new>

template <typename T>
class R3MeshSideValues {
 public:
  explicit R3MeshSideValues(const T& initial) : initial_(initial), scratch_(initial) {}
  ~R3MeshSideValues() { Clear(); }
  R3MeshSideValues(const R3MeshSideValues&) = delete;
  R3MeshSideValues& operator=(const R3MeshSideValues&) = delete;

  // Entry k, or null when it has no storage yet (or k is negative).
  T* Find(int k) const {
    if (k < 0) return nullptr;
    const size_t page = static_cast<size_t>(k) >> kPageBits;
    return page < npages_ ? &pages_[page][k & kPageMask] : nullptr;
  }
  // What entry k holds; the initial value when it has no storage.
  T Value(int k) const {
    const T* entry = Find(k);
    return entry ? *entry : initial_;
  }
  // The entry where the value of record k is kept: its own when it has or can get
  // storage, else a scratch entry shared by every record that could not (null-free, so
  // that a lazy accessor can always answer with the value it has just computed).
  // stored (when not null) says which of the two it is.
  T& Slot(int k, bool* stored = nullptr) {
    T* entry = Find(k);
    if (!entry && k >= 0 && Reserve(k + 1)) entry = Find(k);
    if (stored) *stored = entry != nullptr;
    return entry ? *entry : scratch_;
  }
  // The entry Slot would give for a record whose value was just stored.
  const T& Current(int k) const {
    const T* entry = Find(k);
    return entry ? *entry : scratch_;
  }
  // Makes storage for entries 0..n-1, the new ones holding the initial value. Every page
  // below the last one made exists, so an entry that moves to a lower id finds storage.
  // Returns 0 when the memory cannot be had.
  int Reserve(int n) {
    if (n <= 0) return 1;
    const size_t needed = ((static_cast<size_t>(n) - 1) >> kPageBits) + 1;
    if (needed <= npages_) return 1;
    if (needed > ntable_) {
      size_t capacity = ntable_ ? 2 * ntable_ : 16;
      while (capacity < needed) capacity *= 2;
      void* table = realloc(pages_, capacity * sizeof(T*));
      if (!table) return 0;
      pages_ = static_cast<T**>(table);
      ntable_ = capacity;
    }
    while (npages_ < needed) {
      T* page = static_cast<T*>(malloc(kPageSize * sizeof(T)));
      if (!page) return 0;
      for (size_t i = 0; i < kPageSize; i++) new (&page[i]) T(initial_);
      pages_[npages_++] = page;
    }
    return 1;
  }
  // A record leaves id `from` for id `to` (the last record filling a gap).
  void Move(int from, int to) {
    T* target = Find(to);
    if (target) *target = Value(from);
  }
  // A new record takes id k: it starts from the initial value.
  void Reset(int k) {
    T* entry = Find(k);
    if (entry) *entry = initial_;
  }
  bool HasStorage() const { return npages_ > 0; }
  bool IsInitial(const T& value) const { return value == initial_; }
  void Clear() {
    for (size_t i = 0; i < npages_; i++) {
      for (size_t j = 0; j < kPageSize; j++) pages_[i][j].~T();
      free(pages_[i]);
    }
    free(pages_);
    pages_ = nullptr;
    npages_ = ntable_ = 0;
  }

 private:
  static constexpr int kPageBits = 12;
  static constexpr size_t kPageSize = size_t(1) << kPageBits;
  static constexpr int kPageMask = (1 << kPageBits) - 1;
  T** pages_ = nullptr;
  size_t npages_ = 0;
  size_t ntable_ = 0;
  const T initial_;
  T scratch_;
};

#endif
