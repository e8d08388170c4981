#!/usr/bin/env bash
# run_host, which the tool tests share: it fails at once with a message when
# its X server does not come up, and a test stopped by a signal while it runs
# leaves neither the server nor the host behind.
. "$(dirname "$0")/support.sh"
support="$STROBE_SOURCE_DIR/tests/tools/support.sh"

# An Xvfb that cannot start.
mkdir -p "$scratch/bin"
printf '#!/bin/sh\necho "fake Xvfb: no screens found" >&2\nexit 1\n' >"$scratch/bin/Xvfb"
chmod +x "$scratch/bin/Xvfb"
mkdir -p "$scratch/program/res"
echo 'OpenWindow(200, 100) function update() end' >"$scratch/program/res/main.lua"
started=$(date +%s)
status=0
errors=$(PATH=$scratch/bin:$PATH bash -c '. "$1"; run_host "$2" "$3"' _ "$support" "$STROBE" "$scratch/program" 2>&1 >/dev/null) ||
  status=$?
elapsed=$(( $(date +%s) - started ))
[[ $status -ne 0 ]] || fail "run_host without an X server succeeded"
expect_contains "$errors" "Xvfb did not come up: fake Xvfb: no screens found" "run_host without an X server"
(( elapsed < 10 )) || fail "run_host took $elapsed s to give up on an X server that had ended"

# A test killed while run_host waits for a window that never comes (the
# script spins in its main chunk).
descendants() { local child; for child in $(pgrep -P "$1"); do echo "$child"; descendants "$child"; done; }
mkdir -p "$scratch/spinning/res" "$scratch/tmp"
echo 'while true do end' >"$scratch/spinning/res/main.lua"
for signal in TERM HUP; do
  TMPDIR=$scratch/tmp bash -c '. "$1"; run_host "$2" "$3"' _ "$support" "$STROBE" "$scratch/spinning" >/dev/null 2>&1 &
  test_pid=$!
  names="" processes=""
  for _ in $(seq 200); do
    processes=$(descendants $test_pid | tr '\n' ' ')
    names=$(for pid in $processes; do ps -o comm= -p "$pid" || true; done | tr '\n' ' ')
    [[ $names == *Xvfb* && $names == *strobe* ]] && break
    sleep 0.1
  done
  [[ $names == *Xvfb* && $names == *strobe* ]] || fail "$signal: the host did not start: $names"
  kill -$signal $test_pid
  for _ in $(seq 50); do kill -0 $test_pid 2>/dev/null || break; sleep 0.1; done
  kill -0 $test_pid 2>/dev/null && fail "$signal: the test did not end within 5 s"
  wait $test_pid || true
  for pid in $processes; do
    state=$(ps -o stat=,comm= -p "$pid" || true)
    if [[ -n $state && $state != Z* && $state != *sleep* ]]; then
      fail "$signal: left $state ($pid) running"
      kill "$pid" 2>/dev/null || true
    fi
  done
  left=$(ls -A "$scratch/tmp")
  [[ -z $left ]] || fail "$signal: left $left in the temporary folder"
  rm -rf "${scratch:?}/tmp/"*
done
finish
