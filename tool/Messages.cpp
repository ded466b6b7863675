/*
 * Turns printf arguments and the exception being handled into strings, measuring the text first
 * and then writing it in place.
 */
#include "tool/Messages.h"

#include <cstdarg>
#include <cstdio>
#include <exception>
#include <new>
#include <system_error>

static void AppendFormatV(std::string* text, const char* format, va_list args) {
  va_list measure;
  // Measuring uses up its list, so args stays unread for the second pass.
  va_copy(measure, args);
  const int length = vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length <= 0) return;
  const size_t start = text->size();
  // One extra byte holds the terminating null: 3 characters after 5 need 9, cut back to 8 below.
  text->resize(start + (size_t)length + 1);
  vsnprintf(&(*text)[start], (size_t)length + 1, format, args);
  text->resize(start + (size_t)length);
}

std::string Format(const char* format, ...) {
  std::string text;
  va_list args;
  va_start(args, format);
  AppendFormatV(&text, format, args);
  va_end(args);
  return text;
}

void AppendFormat(std::string* text, const char* format, ...) {
  va_list args;
  va_start(args, format);
  AppendFormatV(text, format, args);
  va_end(args);
}

std::string CurrentExceptionMessage() {
  try {
    // Rethrown so the handlers can sort it by type; with no exception being handled, this
    // terminates the process.
    throw;
  } catch (const std::bad_alloc&) {
    return "Unable to allocate memory\n";
  } catch (const std::system_error& error) {
    return Format("System error: %s\n", error.what());
  } catch (const std::exception& error) {
    return Format("Unexpected error: %s\n", error.what());
  } catch (...) {
    return "Unexpected error\n";
  }
}
