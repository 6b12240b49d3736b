#!/bin/sh
# Installs the build given as $1 into a scratch prefix, moves the prefix
# elsewhere, and runs the installed altai-cli and window program (offscreen,
# asked where it finds its data) from /: both find the book and the databases
# in the installation's data folder; a database removed from there is named,
# with the folders looked in. $2 is 0 when the build has no window program.
set -eu
build="$1"
window="${2:-1}"
work="$(mktemp -d "${TMPDIR:-/tmp}/altai_install_XXXXXX")"
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" > "$work/install.log"
mv "$work/prefix" "$work/moved"
prefix="$work/moved"
programs="bin/altai-cli"
[ "$window" = 1 ] && programs="bin/altai $programs"
for f in $programs share/altai/ALTAI.BIB share/altai/d_d.fin share/altai/pp_p.fin; do
  [ -e "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done

data="$(cd "$prefix/share/altai" && pwd -P)"
databases="d_d.fin d_p.fin p_p.fin dd_d.fin dd_p.fin dp_d.fin dp_p.fin pp_d.fin pp_p.fin"

cd /
"$prefix/bin/altai-cli" search --depth 3 > "$work/out" 2> "$work/err"
if [ -s "$work/err" ]; then echo "unexpected warning:"; cat "$work/err"; exit 1; fi
grep -q '^bestmove ' "$work/out" || { cat "$work/out"; exit 1; }

# The window program, started as a desktop would start it, from /.
export QT_QPA_PLATFORM=offscreen
if [ "$window" = 1 ]; then
  if ! "$prefix/bin/altai" --check-data > "$work/out" 2> "$work/err"; then
    echo "the window program did not find its data:"; cat "$work/out" "$work/err"; exit 1
  fi
  for f in ALTAI.BIB $databases fort.wts; do
    grep -qxF "$f: $data/$f" "$work/out" || { echo "$f not found in $data:"; cat "$work/out"; exit 1; }
  done
  grep -qxF "langue.txt: missing" "$work/out" || { cat "$work/out"; exit 1; }
fi

rm "$prefix/share/altai/dd_p.fin"
"$prefix/bin/altai-cli" search --depth 3 > "$work/out" 2> "$work/err"
expected="altai-cli: missing data files: dd_p.fin (looked for in /, $(cd "$prefix/bin" && pwd -P), $(cd "$prefix/share/altai" && pwd -P))"
if [ "$(cat "$work/err")" != "$expected" ]; then
  echo "expected: $expected"
  echo "got:      $(cat "$work/err")"
  exit 1
fi
grep -q '^bestmove ' "$work/out"

if [ "$window" != 1 ]; then
  echo "installed altai-cli finds its data from / (no window program in this build)"
  exit 0
fi
status=0
"$prefix/bin/altai" --check-data > "$work/out" 2> "$work/err" || status=$?
expected_window="altai: missing data files: dd_p.fin (looked for in /, $(cd "$prefix/bin" && pwd -P), $data)"
# Qt may add its own notices on stderr (no runtime folder, say): the line is looked for.
if [ "$status" -ne 1 ] || ! grep -qxF "$expected_window" "$work/err" ||
   ! grep -qxF "dd_p.fin: missing" "$work/out"; then
  echo "status $status; expected: $expected_window"
  echo "got:      $(cat "$work/err")"
  cat "$work/out"
  exit 1
fi
echo "installed copy finds its data from /"
