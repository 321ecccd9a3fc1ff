#!/usr/bin/env bash
# The AVX2 kernel's object may define no code but its kernel: any other function there
# with outside linkage (an inline one, a library template) is compiled for AVX2, and the
# linker may pick that copy for callers on processors without it. Local ones (t) are safe.
#   avx2_kernel_symbols_test.sh NM OBJECT...
set -euo pipefail
nm=$1; shift
for object in "$@"; do
  case $object in *record_kernel_avx2*) ;; *) continue ;; esac
  others=$("$nm" --defined-only "$object" | awk '$2 ~ /^[TWiu]$/ && $3 !~ /decodeRecordsAvx2/')
  if [ -n "$others" ]; then
    echo "$object defines code besides the kernel:"; echo "$others"; exit 1
  fi
  echo "$object: only the kernel"; exit 0
done
echo "no AVX2 kernel object in this build"
