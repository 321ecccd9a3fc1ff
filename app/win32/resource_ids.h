#pragma once

// Resources of z80recode.exe (z80recode.rc).
#define Z80_ICON 1
