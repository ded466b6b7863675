// Element-by-element access to PLY files: an ASCII header of element and property
// declarations followed by the element data in ASCII, binary big-endian or binary
// little-endian form. The caller describes the record it wants each element read
// into or written from (property name, type in the file, type in the record, byte
// offset in the record); the file converts between the types.
//
// Reading never trusts a count: element counts and list lengths are checked against
// the bytes the file still holds before anything is allocated, and an element that
// ends early, a value that is not a number or a list length that cannot be right is
// a failed read, never a record filled from stale values.
#ifndef SIGMESH_MESH_PLYFILE_H
#define SIGMESH_MESH_PLYFILE_H

#include <cstddef>
#include <cstdio>

// File encodings.
#define PLY_ASCII 1
#define PLY_BINARY_BE 2
#define PLY_BINARY_LE 3

// Scalar types, in the file and in the record.
#define PLY_CHAR 1
#define PLY_SHORT 2
#define PLY_INT 3
#define PLY_UCHAR 4
#define PLY_USHORT 5
#define PLY_UINT 6
#define PLY_FLOAT 7
#define PLY_DOUBLE 8

#define PLY_SCALAR 0
#define PLY_LIST 1

// Maps one file property onto a record field. For a list the field at offset is
// a pointer to the items (malloc'ed by the reader, owned by the caller afterwards)
// and the count lives at count_offset in count_internal type.
struct PlyProperty {
  const char* name;
  int external_type;  // type in the file (the item type for a list)
  int internal_type;  // type in the record
  int offset;
  int is_list;
  int count_external;  // list count type in the file
  int count_internal;  // list count type in the record
  int count_offset;
};

struct PlyFile;

// Size in bytes of a scalar type, 0 for an unknown one.
int PlyTypeSize(int type);

// Reading.

// Parses the header of a file opened for binary reading. Returns null (and leaves
// fp open) when it is not a well-formed PLY header or its counts cannot fit in the
// file. The element names come back in header order and belong to the handle.
PlyFile* ply_read(FILE* fp, int* nelems, char*** elem_names);
void ply_get_info(PlyFile* ply, float* version, int* file_type);
// Selects the element (the first of that name not yet read) for the reads that
// follow and returns its properties (names and file types), owned by the handle.
// Null when there is no such element.
PlyProperty** ply_get_element_description(PlyFile* ply, const char* elem_name, int* nelems,
                                          int* nprops);
// Asks for a property of the element to be stored into the record as prop says.
// Returns 0 when the element has no property of that name.
int ply_get_property(PlyFile* ply, const char* elem_name, const PlyProperty* prop);
// Reads the next instance of the selected element into record; fields that were
// not asked for are left as they were. Returns 0 when the data end early or are
// malformed, or the element is not the next one in the file.
int ply_get_element(PlyFile* ply, void* record);
// As ply_get_element, but the items of the record's lists stay in storage of the handle
// that the next read of an instance reuses: the caller frees nothing, and the items are
// valid until the next read or ply_close. Spares a large file one allocation per list.
int ply_get_element_transient(PlyFile* ply, void* record);
// Consumes every remaining instance of the element so that the next one can be
// read. Returns 0 on malformed or missing data.
int ply_get_other_element(PlyFile* ply, const char* elem_name, int nelems);

// Writing.

// Creates filename (with ".ply" appended unless it already ends so, in any letter case) for
// elements of the given names. Returns null when the file cannot be created.
PlyFile* ply_open_for_writing(const char* filename, int nelems, const char** elem_names,
                              int file_type, float* version);
int ply_element_count(PlyFile* ply, const char* elem_name, int nelems);
int ply_describe_property(PlyFile* ply, const char* elem_name, const PlyProperty* prop);
int ply_header_complete(PlyFile* ply);
int ply_put_element_setup(PlyFile* ply, const char* elem_name);
int ply_put_element(PlyFile* ply, const void* record);

// Closes the file and frees the handle. Returns 0 when a write failed at any point
// or the file could not be closed cleanly, 1 otherwise.
int ply_close(PlyFile* ply);

#endif
