#!/usr/bin/env bash
# Runs every benchmark program once; each prints its own figures and ratios.
set -uo pipefail
build_dir="${1:-build}"
export ALSOFT_DRIVERS=null
status=0
for b in "$build_dir"/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1600x900x24" "$b" || status=1
  else
    "$b" || status=1
  fi
done
exit $status
