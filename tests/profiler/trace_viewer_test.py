#!/usr/bin/env python3
"""Opens what the host captured in a real viewer: speedscope's built files,
served on 127.0.0.1 and loaded in headless Chromium with the file as
#profileURL. The sandwich view lists every function by name in the page, so
the page Chromium dumps must name the script's and the host's zones; for a
malformed copy of the file it must not, which shows the check can fail.

Environment: STROBE (the host binary), SPEEDSCOPE_DIR (speedscope's
dist/release folder), DISPLAY (the host opens a window)."""
import functools
import html
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading

SCRIPT = """OpenWindow(200, 200)
local profiler = require 'profiler'
local frames = 0
local function drawStars() for i = 1, 20 do DrawBox(i * 9, i * 7, 3, 3, 0, 0) end end
local function moveShips() for i = 1, 5 do DrawLine(0, i, 50, i, 1, 1, 1, 1, 1, 1, 1, 1, 1) end end
function initialize() profiler.start() print('capture', profiler.capture(5, 'trace.json')) end
function update()
  frames = frames + 1
  drawStars()
  moveShips()
  if frames == 8 then
    profiler.update()
    print('folded', profiler.output_folded('stacks.txt'))
    os.exit(0)
  end
end
"""

NAMES = ["LuaUpdate", "@res/main.lua(4):drawStars", "@res/main.lua(5):moveShips", "C:DrawBox", "FillPipe"]

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message)


def serve(directory):
    handler = functools.partial(QuietHandler, directory=directory)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def page_of(port, name, work):
    """The DOM speedscope builds for the served file `name`, in the sandwich view."""
    profile = tempfile.mkdtemp(dir=work)
    url = f"http://127.0.0.1:{port}/index.html#profileURL=http://127.0.0.1:{port}/{name}&view=sandwich"
    result = subprocess.run(
        ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         f"--user-data-dir={profile}", "--window-size=1280,2000", "--virtual-time-budget=8000",
         "--dump-dom", url],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=120, text=True)
    return result.stdout


def names_shown(page):
    """The zone names that appear as sandwich-table cells."""
    return [name for name in NAMES if ">" + html.escape(name) + "</td>" in page]


def main():
    strobe = os.environ["STROBE"]
    speedscope = os.environ["SPEEDSCOPE_DIR"]
    if not os.path.isfile(os.path.join(speedscope, "index.html")):
        print(f"FAIL: no speedscope at {speedscope} (tools/setup.sh installs it)")
        return 1
    work = tempfile.mkdtemp(prefix="strobe-trace-viewer-")
    try:
        os.makedirs(os.path.join(work, "run", "res"))
        with open(os.path.join(work, "run", "res", "main.lua"), "w") as f:
            f.write(SCRIPT)
        run = subprocess.run([strobe], cwd=os.path.join(work, "run"), stdout=subprocess.PIPE, text=True,
                             timeout=60, env=dict(os.environ, SDL_AUDIODRIVER="dummy"))
        check("capture\ttrue" in run.stdout and "folded\ttrue" in run.stdout, "the host wrote both files:\n" + run.stdout)

        www = os.path.join(work, "www")
        shutil.copytree(speedscope, www)
        # speedscope reports a file it cannot read with alert(), which would
        # hold headless Chromium forever: the page keeps the message instead.
        index = os.path.join(www, "index.html")
        page = open(index).read()
        page = page.replace("<body>", "<body><script>window.alert = function (m) "
                            "{ document.documentElement.setAttribute('data-alert', String(m)); };</script>", 1)
        open(index, "w").write(page)
        trace = open(os.path.join(work, "run", "trace.json"), "rb").read()
        stacks = open(os.path.join(work, "run", "stacks.txt"), "rb").read()
        json.loads(trace)  # the file itself is JSON
        files = {
            "trace.json": trace,
            "stacks.txt": stacks,
            # Cut in the middle of an event: no longer JSON.
            "broken.json": trace[: len(trace) // 2],
            # Lines without their figures: no longer folded stacks.
            "broken.txt": b"\n".join(line.rsplit(b" ", 1)[0] for line in stacks.splitlines()),
        }
        for name, data in files.items():
            with open(os.path.join(www, name), "wb") as f:
                f.write(data)

        server = serve(www)
        port = server.server_address[1]
        try:
            for good, broken in (("trace.json", "broken.json"), ("stacks.txt", "broken.txt")):
                shown = names_shown(page_of(port, good, work))
                check(shown == NAMES, f"speedscope shows every zone of {good}: {shown}")
                shown = names_shown(page_of(port, broken, work))
                check(shown == [], f"speedscope shows no zone of the malformed {broken}: {shown}")
        finally:
            server.shutdown()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"{4 * 2 - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
