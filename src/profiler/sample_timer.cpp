#include "profiler/sample_timer.h"

#include <errno.h>
#include <signal.h>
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

// Its address tells the timer's signals from a SIGPROF sent by anyone else.
const char timerMark = 't';

void onTickSignal(int, siginfo_t* info, void*) {
  if (info == nullptr || info->si_code != SI_TIMER || info->si_value.sival_ptr != &timerMark) return;
  const int savedErrno = errno;
  tickFunction();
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
  const long nanoseconds = 1000000000L / hz;
  struct itimerspec period {};
  period.it_interval.tv_sec = nanoseconds / 1000000000L;
  period.it_interval.tv_nsec = nanoseconds % 1000000000L;
  period.it_value = period.it_interval;
  running = true;
  timer_settime(timer, 0, &period, nullptr);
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
