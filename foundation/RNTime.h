// Wall-clock instants and elapsed seconds.
#ifndef SIGMESH_FOUNDATION_RNTIME_H
#define SIGMESH_FOUNDATION_RNTIME_H

#include <cstdint>

class RNTime {
 public:
  RNTime() : seconds(0), microseconds(0) {}
  RNTime(int64_t whole_seconds, int64_t extra_microseconds)
      : seconds(whole_seconds), microseconds(extra_microseconds) {}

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

// Longest duration RNSleep accepts: 2^31 seconds, about 68 years.
inline constexpr double RN_SLEEP_MAX_SECONDS = 2147483648.0;

// Suspends the process, microsecond resolution. Negative, NaN and infinite durations,
// and those above RN_SLEEP_MAX_SECONDS, return at once.
void RNSleep(double seconds);

int RNInitTime();
void RNStopTime();

#endif
