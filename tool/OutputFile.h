#ifndef SIGMESH_TOOL_OUTPUTFILE_H
#define SIGMESH_TOOL_OUTPUTFILE_H

#include <cstdio>
#include <string>

// The run's SHD file. A regular file, or one that does not exist yet, is written to a
// temporary file in its directory that replaces it only when the run succeeds: the
// previous file stays until then, a run stopped by SIGINT, SIGTERM or SIGHUP removes its
// temporary file, and concurrent runs each leave a complete file. Pipes and devices are
// written directly. One output at a time per process.

// Refuses, with a message, an output path that names the same file as the mesh or the
// points file (the same device and inode, so symlinks and hard links too). Returns 1
// when the output is none of them. points may be null.
int CheckOutputIsNoInput(const char* output, const char* mesh, const char* points);

// Opens the output for writing; returns the stream, or null after printing "Unable to
// open SHD file %s\n".
FILE* OpenOutput(const char* path);

// The stream of the output opened for path, which is opened now if it is not open yet.
FILE* OutputStream(const char* path);

// The first `bytes` bytes of the output are complete: the header, if any, and `records`
// whole descriptor records.
void MarkOutputComplete(long bytes, int records);

// Whether an output is open: between OpenOutput and CommitOutput or AbandonOutput.
int OutputIsOpen();

// Closes the output and puts a temporary file in place of the target. Returns 0 with the
// message in *error when that fails; an output that could not be written stays open for
// AbandonOutput.
int CommitOutput(std::string* error);

// Ends the output of a run that failed. A temporary file holding the header or whole
// records is kept as <target>.partial, which a message names; an empty one is removed.
// A direct output keeps what was written.
void AbandonOutput();

#endif
