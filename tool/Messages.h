// The messages a run hands back to its caller instead of printing them: printf into
// strings, and the message of an exception.
#ifndef SIGMESH_TOOL_MESSAGES_H
#define SIGMESH_TOOL_MESSAGES_H

#include <string>

// The text printf would print; any length.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Appends what printf would print to *text.
void AppendFormat(std::string* text, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The message of the exception being handled, a line of its own; call it in a catch block.
// Exceptions of the C++ library end runs as reported failures: memory that runs out,
// threads the system refuses.
std::string CurrentExceptionMessage();

#endif
