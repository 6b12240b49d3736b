#!/bin/sh
# Installs the build given as $1 into a scratch prefix, moves the prefix
# elsewhere, and runs the installed altai-cli from /: it finds the book and
# the databases in the installation's data folder; a database removed from
# there is named, with the folders looked in.
set -eu
build="$1"
work="$(mktemp -d "${TMPDIR:-/tmp}/altai_install_XXXXXX")"
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" > "$work/install.log"
mv "$work/prefix" "$work/moved"
prefix="$work/moved"
for f in bin/altai-cli share/altai/ALTAI.BIB share/altai/d_d.fin share/altai/pp_p.fin; do
  [ -e "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done

cd /
"$prefix/bin/altai-cli" search --depth 3 > "$work/out" 2> "$work/err"
if [ -s "$work/err" ]; then echo "unexpected warning:"; cat "$work/err"; exit 1; fi
grep -q '^bestmove ' "$work/out" || { cat "$work/out"; exit 1; }

rm "$prefix/share/altai/dd_p.fin"
"$prefix/bin/altai-cli" search --depth 3 > "$work/out" 2> "$work/err"
expected="altai-cli: missing data files: dd_p.fin (looked for in /, $(cd "$prefix/bin" && pwd -P), $(cd "$prefix/share/altai" && pwd -P))"
if [ "$(cat "$work/err")" != "$expected" ]; then
  echo "expected: $expected"
  echo "got:      $(cat "$work/err")"
  exit 1
fi
grep -q '^bestmove ' "$work/out"
echo "installed copy finds its data from /"
