#!/usr/bin/env bash
# Makes the pictures in docs/screens/ from the door's real output: builds the
# door and the screenshot driver, runs a session, and renders each captured
# screen with ansilove.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target galeview galeview_screenshots >/dev/null
work=$(mktemp -d)
"$build/tests/galeview_screenshots" "$work" >/dev/null
mkdir -p docs/screens
for ans in "$work"/*.ans; do
  name=$(basename "$ans" .ans)
  ansilove -q -o "docs/screens/$name.png" "$ans" >/dev/null
  echo "docs/screens/$name.png"
done
rm -rf "$work"
