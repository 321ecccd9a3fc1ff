#!/usr/bin/env bash
# Makes z80recode.ico, the program's icon for Windows, from the same 32 and 16 pixel
# images as the Linux build (app/icon), as 32-bit colour with alpha (ImageMagick).
set -euo pipefail
cd "$(dirname "$0")"
convert ../icon/z80recode-32.png ../icon/z80recode-16.png \
  -type TrueColorAlpha z80recode.ico
