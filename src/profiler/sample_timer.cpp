#include "profiler/sample_timer.h"

#include <errno.h>
#include <signal.h>
#include <stdint.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>


namespace {

constexpr int kTickSignal = SIGPROF;

// Written before the timer exists and read only by the handler afterwards.
SampleTickFunction tickFunction = nullptr;
timer_t timer{};
bool running = false;
struct sigaction previousAction {};

long periodNanoseconds = 0;
uint64_t jitterState = 1;

// Its address tells the timer's signals from a SIGPROF sent by anyone else.
const char timerMark = 't';

// Ticks at a fixed period would fall at the same moments of every frame whose
// length is close to a whole number of periods, and sample those moments
// only. So each tick comes after a random interval between half a period and
// one and a half (xorshift: plain arithmetic, safe in the handler); the mean
// interval is the period, so a tick still stands for one period.
void armNextTick() {
  jitterState ^= jitterState << 13;
  jitterState ^= jitterState >> 7;
  jitterState ^= jitterState << 17;
  const long nanoseconds = periodNanoseconds / 2 + long(jitterState % uint64_t(periodNanoseconds));
  struct itimerspec next {};
  next.it_value.tv_sec = nanoseconds / 1000000000L;
  next.it_value.tv_nsec = nanoseconds % 1000000000L;
  // timer_settime is async-signal-safe.
  timer_settime(timer, 0, &next, nullptr);
}

void onTickSignal(int, siginfo_t* info, void*) {
  if (info == nullptr || info->si_code != SI_TIMER || info->si_value.sival_ptr != &timerMark) return;
  const int savedErrno = errno;
  tickFunction();
  if (running) armNextTick();
  errno = savedErrno;
}

}  // namespace

bool startSampleTimer(int hz, SampleTickFunction tick) {
  if (running || hz <= 0 || tick == nullptr) return false;
  tickFunction = tick;
  struct sigaction action {};
  action.sa_sigaction = onTickSignal;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&action.sa_mask);
  if (sigaction(kTickSignal, &action, &previousAction) != 0) return false;

  struct sigevent event {};
  event.sigev_notify = SIGEV_THREAD_ID;
  event.sigev_signo = kTickSignal;
  event.sigev_value.sival_ptr = const_cast<char*>(&timerMark);
  event._sigev_un._tid = static_cast<pid_t>(syscall(SYS_gettid));
  if (timer_create(CLOCK_MONOTONIC, &event, &timer) != 0) {
    sigaction(kTickSignal, &previousAction, nullptr);
    return false;
  }
  periodNanoseconds = 1000000000L / hz;
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  jitterState = uint64_t(now.tv_nsec) * 0x9E3779B97F4A7C15ull | 1;  // never 0, which xorshift keeps
  running = true;
  armNextTick();
  return true;
}

void stopSampleTimer() {
  if (!running) return;
  running = false;
  timer_delete(timer);
  // A tick generated before the delete may still be pending on this thread;
  // under the previous disposition (the default ends the process) it must not
  // arrive, so it is taken here while the signal is blocked.
  sigset_t tickSet, previousMask;
  sigemptyset(&tickSet);
  sigaddset(&tickSet, kTickSignal);
  pthread_sigmask(SIG_BLOCK, &tickSet, &previousMask);
  const struct timespec noWait {};
  while (sigtimedwait(&tickSet, nullptr, &noWait) == kTickSignal) {
  }
  sigaction(kTickSignal, &previousAction, nullptr);
  pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
}

bool sampleTimerRunning() { return running; }
