#!/usr/bin/env bash
# Renders the icon's PNG sizes for the hicolor theme from the two drawings:
# the small one (fewer, heavier lines) for 16 to 32 pixels, the full one
# above. Needs rsvg-convert (Debian: librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
for s in 16 24 32; do rsvg-convert -w "$s" -h "$s" app.ondaleum.lab-small.svg -o "$s.png"; done
for s in 48 64 128 256 512; do rsvg-convert -w "$s" -h "$s" app.ondaleum.lab.svg -o "$s.png"; done
