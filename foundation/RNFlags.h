// A 64-bit word of bit flags.
#ifndef SIGMESH_FOUNDATION_RNFLAGS_H
#define SIGMESH_FOUNDATION_RNFLAGS_H

#include <cstdint>

typedef uint64_t RNFlag;

class RNFlags {
 public:
  constexpr RNFlags() : flags(0) {}
  constexpr RNFlags(uint64_t word) : flags(word) {}

  constexpr operator uint64_t() const { return flags; }
  uint64_t Flags() const { return flags; }

  // Nonzero when any bit of mask is set.
  bool IsSet(uint64_t mask) const { return (flags & mask) != 0; }
  // Nonzero when every bit of mask is set.
  bool AreSet(uint64_t mask) const { return (flags & mask) == mask; }
  void Set(uint64_t value) { flags = value; }
  void Add(uint64_t mask) { flags |= mask; }
  void Remove(uint64_t mask) { flags &= ~mask; }
  void Reset(uint64_t value = 0) { flags = value; }

  RNFlags& operator|=(uint64_t mask) {
    flags |= mask;
    return *this;
  }
  RNFlags& operator&=(uint64_t mask) {
    flags &= mask;
    return *this;
  }
  RNFlags& operator^=(uint64_t mask) {
    flags ^= mask;
    return *this;
  }

 private:
  uint64_t flags;
};

#endif
