#!/usr/bin/env bash
# Opens the Studio on the shipped default world.
set -euo pipefail
build_dir="${1:-build}"
shift || true
exe="$build_dir/bin/zolvar"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "make run: no display found; run it under a virtual one: xvfb-run -a -s '-screen 0 1600x900x24' $exe"
  exit 1
fi
exec "$exe" "$@"
