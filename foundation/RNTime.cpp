#include "foundation/RNTime.h"

#include <sys/time.h>
#include <unistd.h>

void RNTime::Start() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  seconds = (int64_t)tv.tv_sec;
  microseconds = (int64_t)tv.tv_usec;
}

double RNTime::Elapsed(const RNTime& earlier) const {
  // Single precision on purpose: progress lines print two decimals.
  float s = (float)(seconds - earlier.seconds);
  float us = (float)(microseconds - earlier.microseconds);
  return (double)(s + 1.0E-6F * us);
}

double RNTime::Elapsed() const { return RNCurrentTime().Elapsed(*this); }

RNTime RNCurrentTime() {
  RNTime now;
  now.Start();
  return now;
}

void RNSleep(double seconds) {
  // NaN fails the first test. Beyond the limit a request is a unit mix-up rather than a
  // wait: it would wrap the unsigned microsecond count or never finish.
  if (!(seconds > 0) || seconds > RN_SLEEP_MAX_SECONDS) return;
  int64_t remaining = (int64_t)(seconds * 1e6);
  // usleep is limited to under a second per call on some systems.
  while (remaining >= 1000000) {
    usleep(999999);
    remaining -= 999999;
  }
  if (remaining > 0) usleep((useconds_t)remaining);
}

int RNInitTime() { return 1; }

void RNStopTime() {}
