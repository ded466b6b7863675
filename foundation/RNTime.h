// Wall-clock instants and elapsed seconds.
#pragma once

#include <cstdint>

class RNTime {
 public:
  RNTime() : seconds(0), microseconds(0) {}
  RNTime(int64_t seconds, int64_t microseconds) : seconds(seconds), microseconds(microseconds) {}

  // Records the current time of day.
  void Start();
  // Same as Start().
  void Read() { Start(); }

  // Seconds from the recorded instant to now.
  double Elapsed() const;
  // Seconds from earlier to this instant.
  double Elapsed(const RNTime& earlier) const;
  double operator-(const RNTime& earlier) const { return Elapsed(earlier); }

  int64_t Seconds() const { return seconds; }
  int64_t Microseconds() const { return microseconds; }

 private:
  int64_t seconds;
  int64_t microseconds;
};

RNTime RNCurrentTime();

// Suspends the process, microsecond resolution.
void RNSleep(double seconds);

int RNInitTime();
void RNStopTime();
