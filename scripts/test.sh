#!/usr/bin/env bash
# Builds and tests everything, from a fresh Debian 12 machine on:
#   1. installs the missing Debian packages (scripts/install-deps.sh; as root or via sudo);
#   2. the Linux build: unit tests, the batch converter, the Qt window offscreen and end to
#      end under Xvfb; as root, the unit tests once more as an ordinary user, and the tests
#      that need no desktop inside a fresh minimal Debian 12 chroot, as Debian builds them;
#   3. the page (z80recode.html): the decoder built as WebAssembly with Debian's Emscripten,
#      its tests under node, and the page in Chromium, Firefox and WebKitGTK against the
#      batch converter;
#   4. the unit tests under AddressSanitizer and UndefinedBehaviorSanitizer, the fuzz seed
#      corpus, and a bounded fuzz run (Z80_FUZZ_SECONDS, default 60);
#   5. the Windows cross build and its tests under Wine (skipped with Z80_SKIP_WINDOWS=1);
#   6. the arm64 cross build and all its tests under qemu-user, the window's under Xvfb too
#      (skipped with Z80_SKIP_ARM64=1);
#   7. the release packages (scripts/package.sh, into dist/), built again elsewhere to check
#      they are reproducible, and the .debs (amd64 and arm64, the converter alone and with
#      the window) installed, run and linted in fresh Debian 12 and 13 roots (as root;
#      skipped with Z80_SKIP_WINDOWS=1, since the zip needs the Windows build, or
#      Z80_SKIP_ARM64=1).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
# Each step says how long the one before it took, and the end how long all took; the start
# says on how many cores (those this process may run on: `taskset -c 0,1` gives two).
started=$SECONDS step_started=$SECONDS step_name=
step_took() { [ -z "$step_name" ] || printf '=== %s: %d s\n' "$step_name" $((SECONDS - step_started)); }
step() { step_took; step_name=$*; step_started=$SECONDS; printf '\n=== %s\n' "$*"; }
trap 'step_took; printf "=== all: %d s\n" $((SECONDS - started))' EXIT
echo "=== on $jobs cores"

step "packages"
if [ "${Z80_SKIP_WINDOWS:-0}" = 1 ]; then scripts/install-deps.sh linux; else scripts/install-deps.sh all; fi

step "Linux build and tests"
cmake --preset linux
cmake --build --preset linux -j "$jobs"
ctest --preset linux -j "$jobs"

if [ "$(id -u)" -eq 0 ]; then
  # Root ignores file modes, so the read-only and permission cases only show as a user.
  step "unit tests as an ordinary user"
  # A copy in a fresh folder, since nobody may not reach the build folder.
  userdir=$(mktemp -d)
  install -m 755 build/linux/tests/decode_tests build/linux/tests/files_tests "$userdir/"
  chmod 755 "$userdir"
  for t in decode_tests files_tests; do
    runuser -u nobody -- env TMPDIR=/tmp HOME=/tmp "$userdir/$t" --gtest_brief=1
  done
  rm -rf "$userdir"

  step "the tests that need no desktop in a fresh Debian 12 chroot"
  bash tests/packaging/chroot_test.sh build/linux build/chroot-test
fi

step "the page: WebAssembly build, its tests under node and in Chromium, Firefox and WebKitGTK"
cmake --preset web
cmake --build --preset web -j "$jobs"
ctest --preset web -j "$jobs" -E page_in_browsers
# Verbose: it prints how the page kept answering, in each engine, while 20 and 200 MiB
# files filled its view.
ctest --preset web -R page_in_browsers --verbose

step "sanitizer build, fuzz corpus and a bounded fuzz run"
cmake --preset asan
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"
scratch=build/asan/fuzz-corpus
mkdir -p "$scratch"
build/asan/fuzz/decode_fuzzer -max_total_time="${Z80_FUZZ_SECONDS:-60}" -max_len=16384 \
  -print_final_stats=1 "$scratch" fuzz/corpus 2>&1 | tail -n 7

if [ "${Z80_SKIP_WINDOWS:-0}" != 1 ]; then
  step "Windows cross build and tests under Wine"
  cmake --preset windows
  cmake --build --preset windows -j "$jobs"
  ctest --preset windows
fi

if [ "${Z80_SKIP_ARM64:-0}" != 1 ]; then
  step "arm64 cross build and tests under qemu-user"
  # The arm64 root under build/ (made once, about a minute; see scripts/install-deps.sh).
  scripts/install-deps.sh arm64
  cmake --preset arm64
  cmake --build --preset arm64 -j "$jobs"
  ctest --preset arm64 -j "$jobs"
fi

if [ "${Z80_SKIP_WINDOWS:-0}" != 1 ] && [ "${Z80_SKIP_ARM64:-0}" != 1 ]; then
  step "release packages: built, built again to compare, installed in fresh Debian 12 and 13 roots"
  scripts/package.sh
  bash tests/packaging/reproducible_test.sh build/package dist
  # Debian 12 and 13, amd64 and arm64, at once: each makes a root of its own (about a
  # minute with the cache; arm64 a few more under qemu-user).
  addressed=build/linux/packaging/linux/addressed/org.z80recode.z80recode.metainfo.xml
  install_pids=() install_logs=()
  for suite in bookworm trixie; do
    for arch_preset in amd64:linux arm64:arm64; do
      arch=${arch_preset%:*} preset=${arch_preset#*:}
      cache=build/deb-install-cache/$suite
      [ "$arch" = amd64 ] || cache+=-$arch
      log=build/package/deb-install-$suite-$arch.log
      bash tests/packaging/deb_install_test.sh "$suite" dist/z80recode_*_"$arch".deb \
        "build/$preset/tests/packaging/theme_icon_lookup" "$addressed" "$cache" \
        "build/package/deb-install-$suite-$arch.png" > "$log" 2>&1 &
      install_pids+=($!) install_logs+=("$log")
    done
  done
  install_failed=0
  for pid in "${install_pids[@]}"; do wait "$pid" || install_failed=1; done
  cat "${install_logs[@]}"
  [ "$install_failed" -eq 0 ]
fi
