#!/usr/bin/env bash
# Renders the icon's 16 and 32 pixel images from its SVG source (librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 32; do
  rsvg-convert -w "$size" -h "$size" z80recode.svg -o "z80recode-$size.png"
done
