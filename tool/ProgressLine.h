// The progress of a long run on a terminal: one line on standard error that keeps being
// rewritten with the points done, their rate and the time left.
#ifndef SIGMESH_TOOL_PROGRESSLINE_H
#define SIGMESH_TOOL_PROGRESSLINE_H

#include <memory>
#include <string>

#include "foundation/RNBasics.h"
#include "tool/DescriptorRun.h"

class ProgressLine {
 public:
  // A line for `total` points, shown only when standard error is a terminal and `enabled`.
  ProgressLine(int total, bool enabled);

  // `done` points are done. Redraws the line at most four times a second, and at the end.
  void Update(int done);
  // Clears the line.
  void Finish();

 private:
  int total_;
  bool enabled_;
  RNTime timer_;
  double last_ = -1.0;
};

// A sink that hands everything on to another and keeps a progress line of the points that
// reached it; the line is cleared before the run ends.
class ProgressSink : public DescriptorSink {
 public:
  ProgressSink(DescriptorSink& sink, bool enabled) : sink_(sink), enabled_(enabled) {}

  int Begin(const RunInfo& info, std::string* error) override;
  int Write(int index, const float* values, int count, std::string* error) override;
  int End(std::string* error) override;
  // Clears the line of a run that failed.
  void Finish();

 private:
  DescriptorSink& sink_;
  bool enabled_;
  std::unique_ptr<ProgressLine> line_;
};

#endif
