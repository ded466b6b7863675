// Counts the bytes that operator new is asked for, including requests that fail, so
// that a test can see how much a read of a hostile file asked for. Linked into the
// test programs that use it; it replaces the global operator new there.
#ifndef SIGMESH_SUPPORT_COUNTED_NEW_H
#define SIGMESH_SUPPORT_COUNTED_NEW_H

#include <cstddef>

// Starts counting from zero.
void StartCountingNew();

// Stops counting and returns the bytes requested since StartCountingNew.
size_t StopCountingNew();

#endif
