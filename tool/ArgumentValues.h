#ifndef SIGMESH_TOOL_ARGUMENTVALUES_H
#define SIGMESH_TOOL_ARGUMENTVALUES_H

// The values of command-line options, read alike by every program.

// Decimal text that is a number as a whole (strtol reads what it can and stops), or 0 after
// "Invalid value for <option>: "<text>" is not an integer". *in_range is false when the
// number does not fit the type (or, unsigned, is negative), for the caller's message.
int ParseWholeNumber(const char* option, const char* text, long* value, bool* in_range);
int ParseWholeNumber(const char* option, const char* text, unsigned long long* value,
                     bool* in_range);

// A signed 32-bit value, or 0 after the message.
int ParseInteger(const char* option, const char* text, int* value);

// A real number as a whole, or 0 after "Invalid value for <option>: "<text>" is not a
// number". Infinities and NaN parse, so that the checks of the values say what is wrong
// with them.
int ParseReal(const char* option, const char* text, double* value);

#endif
