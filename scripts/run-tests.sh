#!/usr/bin/env bash
# Runs every test. GL tests need a display: without one, the whole run goes under Xvfb.
set -euo pipefail
build_dir="${1:-build}"
jobs="${2:-$(nproc)}"
export ALSOFT_DRIVERS=null
cmd=(ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" --timeout 300)
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1600x900x24" "${cmd[@]}"
fi
exec "${cmd[@]}"
