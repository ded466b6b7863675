/*
 * Wraps a descriptor sink so that Begin creates a terminal line, each successful Write advances
 * it, and End or Finish erases it.
 */
#include "tool/ProgressLine.h"

#include <unistd.h>

#include <cstdio>

ProgressLine::ProgressLine(int total, bool enabled)
    : total_(total), enabled_(enabled && isatty(STDERR_FILENO)) {
  timer_.Start();
}

void ProgressLine::Update(int done) {
  if (!enabled_) return;
  double elapsed = timer_.Elapsed();
  // last_ starts at -1, so the first call draws; done == total_ skips the wait.
  if ((done < total_) && (elapsed - last_ < 0.25)) return;
  last_ = elapsed;
  // With 25 of 100 points done after 5 seconds, the rate is 5 and 15 seconds are left.
  double rate = (elapsed > 0) ? done / elapsed : 0.0;
  double left = (rate > 0) ? (total_ - done) / rate : 0.0;
  fprintf(stderr, "\r%d/%d points, %.0f per second, %.0f seconds left\033[K", done, total_, rate,
          left);
  fflush(stderr);
}

void ProgressLine::Finish() {
  if (!enabled_) return;
  fprintf(stderr, "\r\033[K");
  fflush(stderr);
}

int ProgressSink::Begin(const RunInfo& info, std::string* error) {
  line_.reset(new ProgressLine(info.points->NEntries(), enabled_));
  return sink_.Begin(info, error);
}

int ProgressSink::Write(int index, const float* values, int count, std::string* error) {
  if (!sink_.Write(index, values, count, error)) return 0;
  if (line_) line_->Update(index + 1);
  return 1;
}

int ProgressSink::End(std::string* error) {
  Finish();
  return sink_.End(error);
}

void ProgressSink::Finish() {
  if (line_) line_->Finish();
  // Dropping the line makes a second Finish do nothing.
  line_.reset();
}
