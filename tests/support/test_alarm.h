// An alarm for tests that could block: a reader that meets a FIFO or a device would wait
// for ever, and a hang should fail in seconds with a message, not at the test timeout.
#ifndef SIGMESH_SUPPORT_TEST_ALARM_H
#define SIGMESH_SUPPORT_TEST_ALARM_H

#include <signal.h>
#include <unistd.h>

class TestAlarm {
 public:
  explicit TestAlarm(unsigned seconds = 10) {
    signal(SIGALRM, [](int) {
      static const char message[] = "\nTest blocked: the alarm went off (a read that waits?)\n";
      // Only async-signal-safe calls here.
      (void)!write(STDERR_FILENO, message, sizeof(message) - 1);
      _exit(1);
    });
    alarm(seconds);
  }
  ~TestAlarm() { alarm(0); }
  TestAlarm(const TestAlarm&) = delete;
  TestAlarm& operator=(const TestAlarm&) = delete;
};

#endif
