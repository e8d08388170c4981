#!/usr/bin/env bash
# `cmake --install` into a scratch prefix: the programs land in bin/, the shared
# files in share/strobe/, and the installed tools work from there alone: an
# example copied to a temporary folder runs on the installed strobe, and the
# installed strobe-new finds its files beside it.
. "$(dirname "$0")/support.sh"
: "${STROBE_BUILD_DIR:?}"
prefix=$scratch/prefix

cmake --install "$STROBE_BUILD_DIR" --prefix "$prefix" >/dev/null || fail "cmake --install"
for program in strobe fontgen strobe-new strobe-record; do
  [[ -x $prefix/bin/$program ]] || fail "bin/$program not installed"
done
share=$prefix/share/strobe
for file in README.md .luacheckrc .luarc.json editor/strobe.lua editor/profiler.lua \
            res/main.lua res/font/consolas-20.fnt res/font/consolas-20_0.png res/music/strobe-loop.ogg; do
  cmp -s "$share/$file" "$STROBE_SOURCE_DIR/$file" || fail "share/strobe/$file missing or different"
done
for example in "$STROBE_SOURCE_DIR"/examples/*/; do
  name=$(basename "$example")
  diff -r -x profile.txt "$example" "$share/examples/$name" >/dev/null || fail "examples/$name not installed as it is"
done

# An example in a temporary folder (with the demo's files it uses beside it, as installed).
cp -r "$share/examples" "$share/res" "$scratch/"
for example in hello_box profiling; do
  run_host "$prefix/bin/strobe" "$scratch/examples/$example"
  out=$host_output
  expect_contains "$out" "window: yes" "installed strobe running $example"
  expect_no_diagnostics "$out" "installed strobe running $example"
done

# The installed strobe-new uses the installed files, not the source tree's.
mv "$prefix" "$scratch/moved"
"$scratch/moved/bin/strobe-new" "$scratch/program" >/dev/null || fail "installed strobe-new"
cmp -s "$scratch/program/res/font/consolas-20.fnt" "$STROBE_SOURCE_DIR/res/font/consolas-20.fnt" ||
  fail "installed strobe-new did not copy the font"
run_host "$scratch/moved/bin/strobe" "$scratch/program"
out=$host_output
expect_contains "$out" "window: yes" "installed strobe-new's program"
expect_contains "$out" "started with 0 argument(s)" "installed strobe-new's program"
expect_no_diagnostics "$out" "installed strobe-new's program"
finish
