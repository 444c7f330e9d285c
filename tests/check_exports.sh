#!/usr/bin/env bash
# Usage: check_exports.sh LIBRARY SYMBOL
# The library's dynamic symbol table defines SYMBOL and nothing else, and
# holds no GNU unique symbol (which would keep it loaded past dlclose).
set -eu
library=$1 symbol=$2
defined=$(nm -D --defined-only "$library" | awk '{print $3}')
if [ "$defined" != "$symbol" ]; then
  printf 'FAIL %s should export only %s; it exports:\n%s\n' "$library" "$symbol" "$defined"
  exit 1
fi
if nm -D "$library" | awk '$2 == "u"' | grep -q .; then
  printf 'FAIL %s has GNU unique symbols:\n' "$library"
  nm -D "$library" | awk '$2 == "u"'
  exit 1
fi
echo "ok: $library exports only $symbol"
