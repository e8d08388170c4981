#!/usr/bin/env bash
# The Debian package, as root on a machine that may be changed (CI): built with
# cpack, it depends on run-time packages only, installs with apt-get, and the
# installed strobe, strobe-new and strobe-record work from a temporary folder.
# The package is removed again at the end.
#   tests/tools/package_test.sh [build-dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
[[ $(id -u) -eq 0 ]] || { echo "package_test.sh installs a package: run it as root" >&2; exit 1; }
if dpkg-query -W -f='${Status}' strobe 2>/dev/null | grep -q "install ok installed"; then
  echo "a strobe package is installed already; remove it first (apt-get remove strobe)" >&2
  exit 1
fi
export STROBE=/usr/bin/strobe STROBE_SOURCE_DIR=$root
. "$root/tests/tools/support.sh"
# The support's own clean-up (a run_host still going, the scratch folder) comes last.
trap 'apt-get remove -y -qq strobe >/dev/null 2>&1 || true; stop_started' EXIT

rm -f "$build"/strobe_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(echo "$build"/strobe_*_*.deb)
[[ -f $deb ]] || { echo "cpack made no package" >&2; exit 1; }
depends=$(dpkg-deb -f "$deb" Depends)
expect_contains "$depends" "liblua5.1-0" "Depends"
expect_contains "$depends" "libglfw3" "Depends"
case $depends in
  *-dev*|*cmake*|*build-essential*|*gcc\ *|*g++*|*pkg-config*) fail "build tools among the dependencies: $depends" ;;
esac

DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
[[ $(dpkg-query -W -f='${Status}' strobe) == "install ok installed" ]] || fail "the package did not install"
for program in strobe fontgen strobe-new strobe-record; do
  [[ $(command -v $program) == /usr/bin/$program ]] || fail "$program is not on PATH from the package"
done

# An installed example, copied to a temporary folder, runs on the installed host.
cp -r /usr/share/strobe/examples/render_targets /usr/share/strobe/examples/profiling "$scratch/"
for example in render_targets profiling; do
  run_host strobe "$scratch/$example"
  out=$host_output
  expect_contains "$out" "window: yes" "installed $example"
  expect_no_diagnostics "$out" "installed $example"
done

# The stripped binary still exports the profiler module's entry points.
mkdir -p "$scratch/loadlib/res"
echo 'print("module " .. package.loadlib("", "luaopen_ProfilerLua")()._NAME)' > "$scratch/loadlib/res/main.lua"
run_host strobe "$scratch/loadlib"
out=$host_output
expect_contains "$out" "module Zone Profiler" "package.loadlib in the installed strobe"

# strobe-new and strobe-record from the package.
(cd "$scratch" && strobe-new game >/dev/null) || fail "installed strobe-new"
run_host strobe "$scratch/game"
out=$host_output
expect_contains "$out" "window: yes" "a program from the installed strobe-new"
expect_contains "$out" "started with 0 argument(s)" "a program from the installed strobe-new"
(cd "$scratch/game" && STROBE= strobe-record --seconds 1 --fps 10 "$scratch/game.mp4" >/dev/null 2>&1) ||
  fail "installed strobe-record"
[[ $(video_size "$scratch/game.mp4" 2>/dev/null) == 640x480 ]] || fail "installed strobe-record made no 640x480 video"

apt-get remove -y -qq strobe >/dev/null
[[ ! -e /usr/bin/strobe && ! -e /usr/share/strobe/res/main.lua ]] || fail "apt-get remove left files behind"
finish
