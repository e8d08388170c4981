#!/usr/bin/env python3
"""How long the demo takes to reload in watch mode: from the save of
res/main.lua to the end of its reload() callback, as seen from outside, and
the processor time from the start of the main chunk's run to that end (the
chunk's compile before it is not counted), from os.clock().

  reload_demo.py [saves]     (default 5; needs a display, e.g. under xvfb-run)

Runs build/strobe (or $STROBE) with STROBE_WATCH=1 on a copy of res/, saves
res/main.lua in place with a reload() that prints a line, and reads the host's
output for that line. Prints each save's figures and their medians. The time
seen from outside includes the wait for the next frame, which is when the
host looks for saves.
"""
import os
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
strobe = os.environ.get("STROBE", os.path.join(os.environ.get("STROBE_BUILD_DIR", os.path.join(root, "build")), "strobe"))
saves = int(sys.argv[1]) if len(sys.argv) > 1 else 5


def wait_for_line(process, marker, timeout):
    """Returns when a line starting with marker came, and the line."""
    deadline = time.monotonic() + timeout
    buffered = b""
    while time.monotonic() < deadline:
        ready, _, _ = select.select([process.stdout], [], [], 0.05)
        if ready:
            chunk = os.read(process.stdout.fileno(), 65536)
            if not chunk:
                break
            buffered += chunk
            for line in buffered.split(b"\n")[:-1]:
                if line.startswith(marker):
                    return time.monotonic(), line.decode()
    raise SystemExit("no %r from the host within %s s" % (marker, timeout))


with tempfile.TemporaryDirectory() as work:
    shutil.copytree(os.path.join(root, "res"), os.path.join(work, "res"))
    main = os.path.join(work, "res", "main.lua")
    with open(main) as f:
        demo = f.read()
    with open(main, "a") as f:
        # Says how long the demo's frames take here, after 60 of them.
        f.write("\nlocal base, frames, first = update, 0\n"
                "function update(time, dt)\n"
                "  frames = frames + 1\n"
                "  first = first or time\n"
                "  if frames == 61 then print(string.format('frame %.1f', (time - first) / 60 * 1000)) end\n"
                "  base(time, dt)\n"
                "end\n")
    env = dict(os.environ, STROBE_WATCH="1")
    env.setdefault("SDL_AUDIODRIVER", "dummy")
    process = subprocess.Popen([strobe], cwd=work, env=env, stdout=subprocess.PIPE)
    try:
        _, line = wait_for_line(process, b"frame", 120)
        print("a frame of the demo takes %s ms" % line.split()[-1])
        seen, run = [], []
        for i in range(saves):
            time.sleep(1.0)
            marker = "reloaded %d" % i
            text = ("local reloadStart = os.clock()\n" + demo +
                    "\nfunction reload() print(string.format('%s %%.3f', (os.clock() - reloadStart) * 1000)) end\n"
                    % marker)
            start = time.monotonic()
            with open(main, "w") as f:
                f.write(text)
            end, line = wait_for_line(process, marker.encode(), 30)
            seen.append((end - start) * 1000)
            run.append(float(line.split()[-1]))
            print("save %d: %.1f ms from the save, %.2f ms running the chunk and reload()" % (i + 1, seen[-1], run[-1]))
        print("median of %d: %.1f ms from the save, %.2f ms running" % (saves, statistics.median(seen),
                                                                        statistics.median(run)))
    finally:
        process.kill()
        process.wait()
