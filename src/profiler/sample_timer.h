#pragma once
// A sampling timer aimed at one thread: a POSIX timer on the monotonic clock
// whose signal (SIGPROF) is delivered to the thread that started it, so a
// tick lands in the thread it samples and never in another one (the audio
// thread runs no script). CPU-time timers would tick at the kernel's rate
// only; this one keeps the asked rate.
//
// The tick function runs inside the signal handler: it may only do
// async-signal-safe work (flags, plain loads and stores, lock-free atomics).
// The handler is installed with SA_RESTART, so that a tick during a system
// call (the buffer swap's X traffic, a file read) does not make it fail.
// One timer per process.

// Ticks that come due while the signal is still pending (the thread is not
// running: another process has the processor) arrive as one: the ticks sample
// the time the thread runs.
using SampleTickFunction = void (*)();

// Starts ticking `hz` times a second on average on the calling thread, each
// interval drawn between half a period and one and a half. False (and
// nothing changed) when the timer or the handler cannot be set up, or a timer
// already runs.
bool startSampleTimer(int hz, SampleTickFunction tick);

// Deletes the timer, takes back a tick that is still pending, and gives
// SIGPROF the disposition it had before start. Nothing when none runs. Must
// run on the thread that started the timer.
void stopSampleTimer();

bool sampleTimerRunning();
