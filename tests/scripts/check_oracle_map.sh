#!/usr/bin/env bash
# Usage: check_oracle_map.sh SOURCE_DIR
# docs/oracle-map.md against the tree: every file it names exists, and in
# its table of facts every place's text is in its file.
set -uo pipefail
root=$1
map=$root/docs/oracle-map.md
status=0
fail() { echo "FAIL $*"; status=1; }

# Every backquoted path with a folder and an extension.
for path in $(grep -o '`[A-Za-z0-9_./-]*/[A-Za-z0-9_.-]*\.[A-Za-z]*`' "$map" | tr -d '`' | sort -u); do
  [ -e "$root/$path" ] || fail "docs/oracle-map.md names $path, which is not in the tree"
done
# The facts: rows of "| fact | `file`: `text`; `file`: `text` |".
places=0
while IFS= read -r row; do
  fact=$(cut -d'|' -f2 <<<"$row" | sed 's/^ *//; s/ *$//')
  while IFS= read -r place; do
    [ -n "$place" ] || continue
    file=$(sed -n 's/^`\([^`]*\)`: `.*`$/\1/p' <<<"$place")
    text=$(sed -n 's/^`[^`]*`: `\(.*\)`$/\1/p' <<<"$place")
    [ -n "$file" ] && [ -n "$text" ] || { fail "$fact: cannot read the place '$place'"; continue; }
    places=$((places + 1))
    grep -qF -- "$text" "$root/$file" || fail "$fact: $file does not say '$text'"
  done < <(cut -d'|' -f3 <<<"$row" | sed 's/^ *//; s/ *$//' | sed 's/; /\n/g')
done < <(sed -n '/^## Facts/,/^## /p' "$map" | grep '^| ' | tail -n +2)
[ $places -gt 0 ] || fail "docs/oracle-map.md lists no facts"
[ $status -eq 0 ] && echo "ok: the oracle map names only what is in the tree, and finds each of its $places places"
exit $status
