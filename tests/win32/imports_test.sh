#!/usr/bin/env bash
# Checks that Windows programs import nothing but DLLs that come with Windows itself, so
# that each is one .exe with nothing to ship beside it.
#   imports_test.sh OBJDUMP PROGRAM.exe...
set -u
objdump=$1; shift
system_dlls=" advapi32.dll comctl32.dll comdlg32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll
  oleaut32.dll shell32.dll shlwapi.dll user32.dll uxtheme.dll "
failures=0
for program in "$@"; do
  dlls=$("$objdump" -p "$program" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
  [ -n "$dlls" ] || { echo "FAIL: $program: no imports found" >&2; failures=$((failures + 1)); }
  for dll in $dlls; do
    case "$system_dlls" in
      *" $dll "* | *" $dll"$'\n'*) ;;
      *) echo "FAIL: $(basename "$program") imports $dll, which Windows does not have" >&2
         failures=$((failures + 1)) ;;
    esac
  done
  echo "$(basename "$program"): $(echo $dlls)"
done
[ "$failures" -eq 0 ]
