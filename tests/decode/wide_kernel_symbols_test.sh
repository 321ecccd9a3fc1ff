#!/usr/bin/env bash
# The objects of the kernels built for more than the build targets (AVX2, AVX-512) may
# define no code but their kernel: any other function there with outside linkage (an
# inline one, a library template) is compiled for that instruction set, and the linker
# may pick that copy for callers on processors without it. Local ones (t) are safe.
#   wide_kernel_symbols_test.sh NM OBJECT...
set -euo pipefail
nm=$1; shift
checked=0
for object in "$@"; do
  case $object in
    *record_kernel_avx2*) kernel=decodeRecordsAvx2 ;;
    *record_kernel_avx512*) kernel=decodeRecordsAvx512 ;;
    *) continue ;;
  esac
  others=$("$nm" --defined-only "$object" | awk -v kernel="$kernel" '$2 ~ /^[TWiu]$/ && index($3, kernel) == 0')
  if [ -n "$others" ]; then
    echo "$object defines code besides the kernel:"; echo "$others"; exit 1
  fi
  echo "$object: only the kernel"; checked=$((checked + 1))
done
[ "$checked" -gt 0 ] || echo "no AVX2 or AVX-512 kernel object in this build"
