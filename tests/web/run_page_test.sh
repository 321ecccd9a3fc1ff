#!/usr/bin/env bash
# Runs the page's tests in Chromium, Firefox and WebKitGTK against the native batch
# converter's output. Z80_ENGINES picks engines, Z80_BIG_MIB the long text's size (0: none).
# usage: run_page_test.sh PAGE NATIVE_CLI SCREENSHOT
set -u
page=$1 cli=$2 shot=$3
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -x "$cli" ]; then
  echo "skipped: $cli is missing (build the linux preset first: it gives the expected texts)"
  exit 77
fi
if [ ! -d "$here/node_modules/puppeteer-core" ]; then
  echo "$here/node_modules is missing: run scripts/install-deps.sh (npm ci there)" >&2
  exit 1
fi
Z80_PAGE=$page Z80_CLI=$cli Z80_SCREENSHOT=$shot exec node --test "$here/page_test.mjs"
