#!/usr/bin/env bash
# strobe-new DIR makes a program that runs where it was made (cd DIR && strobe),
# draws, passes luacheck with the standard it brings, and carries the default
# font and the editor files; it never overwrites a res/main.lua.
. "$(dirname "$0")/support.sh"
new="$STROBE_SOURCE_DIR/tools/strobe-new"
dir=$scratch/my\ program

out=$("$new" "$dir" 2>&1) || fail "strobe-new: $out"
expect_contains "$out" "cd $dir && strobe" "strobe-new's hint"
for file in res/font/consolas-20.fnt res/font/consolas-20_0.png res/font/DejaVu-LICENSE.txt \
            editor/strobe.lua editor/profiler.lua .luacheckrc .luarc.json; do
  source_file=$STROBE_SOURCE_DIR/$file
  cmp -s "$dir/$file" "$source_file" || fail "$file is not a copy of the project's"
done

# The starting point runs: initialize gets the arguments, nothing goes wrong.
run_host "$STROBE" "$dir" one two
out=$host_output
expect_contains "$out" "window: yes" "the new program"
expect_contains "$out" "started with 2 argument(s)" "the new program"
expect_no_diagnostics "$out" "the new program"

# ...and draws a moving picture (recorded the way a user would share it).
(cd "$dir" && "$STROBE_SOURCE_DIR/tools/strobe-record" --seconds 1 --fps 10 "$scratch/new.mp4" >/dev/null 2>&1) ||
  fail "recording the new program"
distinct=$(distinct_frames "$scratch/new.mp4")
(( distinct >= 3 )) || fail "the new program drew $distinct distinct frames in 1 s"

# luacheck, with the standard the program carries, finds nothing.
out=$(cd "$dir" && luacheck --no-color res 2>&1) || fail "luacheck on the new program: $out"

# A second run keeps the script; a folder without one gets it, other files stay.
echo "-- mine" > "$dir/res/main.lua"
status=0
out=$("$new" "$dir" 2>&1) || status=$?
[[ $status -ne 0 ]] || fail "strobe-new over an existing res/main.lua succeeded"
expect_contains "$out" "exists; not overwriting it" "strobe-new over an existing program"
[[ $(cat "$dir/res/main.lua") == "-- mine" ]] || fail "strobe-new changed an existing res/main.lua"

# In a folder without res/main.lua every file already there stays as it is,
# and strobe-new says which it kept.
mkdir -p "$scratch/half/res/font" "$scratch/half/editor"
kept=(.luacheckrc .luarc.json res/font/consolas-20.fnt res/font/consolas-20_0.png editor/strobe.lua)
for file in "${kept[@]}"; do echo "mine: $file" >"$scratch/half/$file"; done
out=$("$new" "$scratch/half" 2>&1) || fail "strobe-new in a folder without res/main.lua: $out"
[[ -s $scratch/half/res/main.lua ]] || fail "no res/main.lua made"
for file in "${kept[@]}"; do
  [[ $(cat "$scratch/half/$file") == "mine: $file" ]] || fail "strobe-new replaced an existing $file"
  expect_contains "$out" "Kept the existing $scratch/half/$file" "strobe-new's note on $file"
done
for file in res/font/DejaVu-LICENSE.txt editor/profiler.lua; do
  cmp -s "$scratch/half/$file" "$STROBE_SOURCE_DIR/$file" || fail "$file missing beside the kept files"
  [[ $out != *"Kept the existing $scratch/half/$file"* ]] || fail "strobe-new claims it kept $file"
done

# Bad folder arguments: usage, status 2, nothing made anywhere. An empty name
# would reach the root folder, so as root they run as nobody, who cannot
# write there.
as_user=()
[[ $(id -u) -ne 0 ]] || as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
mkdir -p "$scratch/cwd"
chmod 755 "$scratch"
chmod 777 "$scratch/cwd"
while IFS='|' read -r what message arguments; do
  eval "set -- $arguments"
  status=0
  out=$(cd "$scratch/cwd" && "${as_user[@]}" "$new" "$@" 2>&1) || status=$?
  [[ $status -eq 2 ]] || fail "strobe-new with $what exits $status, not 2: $out"
  expect_contains "$out" "$message" "strobe-new with $what"
  [[ -z $(ls -A "$scratch/cwd") ]] || fail "strobe-new with $what made $(ls -A "$scratch/cwd")"
done <<'CASES'
no argument|usage: strobe-new DIR|
an empty name|the folder name is empty|""
two names|usage: strobe-new DIR|one two
an option|usage: strobe-new DIR|--help
an empty name and another|usage: strobe-new DIR|"" two
CASES
finish
