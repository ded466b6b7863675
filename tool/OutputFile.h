#ifndef SIGMESH_TOOL_OUTPUTFILE_H
#define SIGMESH_TOOL_OUTPUTFILE_H

#include <cstdio>
#include <string>
#include <vector>

// The output file of every program (the SHD file, a points file, a grid or mesh file). A
// regular file, or one that does not exist yet, is written to a temporary file in its
// directory that replaces it only when the run succeeds: the previous file stays until
// then, a run stopped by SIGINT, SIGTERM or SIGHUP removes its temporary file, and
// concurrent runs each leave a complete file. Through a symbolic link the file it names is
// replaced whole. Pipes and devices are written directly. One output at a time per process.

// What an output is called in messages, and whether they end with the system's reason.
struct OutputKind {
  const char* noun;        // "SHD file"
  const char* write_verb;  // "write values to": "Unable to <verb> <noun> <path>"
  bool with_cause;
};
extern const OutputKind kShdOutput;
extern const OutputKind kPointsOutput;

// One input of a run: its kind as messages name it ("mesh") and its path (may be null).
struct RunInput {
  const char* kind;
  const char* path;
};

// Refuses, with a message, an output path that names the same file as one of the inputs
// (the same device and inode, so symlinks and hard links too). Returns 1 when the output is
// none of them. Inputs without a path are skipped.
int CheckOutputIsNoInput(const char* output, const OutputKind& kind,
                         const std::vector<RunInput>& inputs);
// The SHD file against the mesh and the points file; points may be null.
int CheckOutputIsNoInput(const char* output, const char* mesh, const char* points);

// Opens the output for writing; returns the stream, or null after printing "Unable to
// open <noun> <path>\n" (with the reason when the kind asks for it).
FILE* OpenOutput(const char* path, const OutputKind& kind = kShdOutput);

// For writers that open their file by name: opens the output as OpenOutput does and
// returns the name to write to, the temporary file (which keeps the target's extension, so
// that writers choosing a format by it choose the same one) or the path itself when it is
// written directly. Null after the message. Then CommitOutput or AbandonOutput.
const char* OpenNamedOutput(const char* path, const OutputKind& kind);

// The stream of the output opened for path, which is opened now if it is not open yet.
FILE* OutputStream(const char* path, const OutputKind& kind = kShdOutput);

// The first `bytes` bytes of the output are complete: the header, if any, and `records`
// whole descriptor records.
void MarkOutputComplete(long bytes, int records);

// Whether an output is open: between OpenOutput and CommitOutput or AbandonOutput.
int OutputIsOpen();

// Closes the output and puts a temporary file in place of the target. Returns 0 with the
// message in *error when that fails; an output that could not be written stays open for
// AbandonOutput.
int CommitOutput(std::string* error);
// The same for a program's one output: prints the message and abandons the output on
// failure.
int CommitOutputOrReport();

// Ends the output of a run that failed. A temporary file holding the header or whole
// records is kept as <target>.partial, which a message names; an empty one is removed.
// A direct output keeps what was written.
void AbandonOutput();

// Abandons the output, if one is still open, when it goes: a program that returns early
// leaves the previous file as it was.
struct AbandonOutputOnReturn {
  AbandonOutputOnReturn() = default;
  AbandonOutputOnReturn(const AbandonOutputOnReturn&) = delete;
  AbandonOutputOnReturn& operator=(const AbandonOutputOnReturn&) = delete;
  ~AbandonOutputOnReturn() { AbandonOutput(); }
};

#endif
