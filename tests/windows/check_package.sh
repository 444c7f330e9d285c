#!/usr/bin/env bash
# Usage: check_package.sh BUILD_DIR OBJDUMP VERSION SOURCE_DIR DLL:OPEN_FUNCTION...
# Builds the ZIP archive and checks what a user unpacks: exactly the listed
# DLLs, the Lua API and the example; each DLL without debug information,
# with its version resource (strings, the binary version block and the
# Translation entry that names the strings),
# importing and exporting what it should; the guide with the installing
# guide whole, then each module's section and every function its
# registration table holds.
set -euo pipefail
build=$1 objdump=$2 version=$3 source_dir=$4
shift 4
modules=("$@")
here=$(cd "$(dirname "$0")" && pwd)
(cd "$build" && rm -f gunner-station-*-win64.zip && cpack -G ZIP >/dev/null)
archive=$build/gunner-station-$version-win64.zip
[ -f "$archive" ] || { echo "FAIL no $archive"; exit 1; }
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
(cd "$unpacked" && cmake -E tar xf "$archive")
listing=$(cd "$unpacked" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | tr '\n' ' ')
expected=$( (printf '%s\n' LUA-API.md gunner_station.lua; for m in "${modules[@]}"; do echo "${m%%:*}"; done) |
  LC_ALL=C sort | tr '\n' ' ')
[ "$listing" = "$expected" ] || { echo "FAIL archive holds '$listing', expected '$expected'"; exit 1; }

status=0
# The guide is for a cockpit script's author on Windows.
if grep -Eino 'linux|wine|\.so\b|cmake|dlopen|stand-in|apt-get|build-windows' "$unpacked/LUA-API.md"; then
  echo "FAIL LUA-API.md speaks of building or of Linux (above)"; status=1
fi
# The whole installing guide comes first: each of its headings, in order,
# and its text up to the first module's section.
guide=$source_dir/docs/windows-install.md
headings=$(grep '^#' "$guide")
[ "$(grep '^#' "$unpacked/LUA-API.md" | head -n "$(wc -l <<<"$headings")")" = "$headings" ] ||
  { echo "FAIL LUA-API.md does not open with the installing guide's sections"; status=1; }
cmp -s <(head -c "$(wc -c <"$guide")" "$unpacked/LUA-API.md") "$guide" ||
  { echo "FAIL LUA-API.md does not open with the installing guide, whole"; status=1; }
# It links nothing outside the archive, and says where the sources are for
# a host whose Lua DLL has another name.
if grep -nE '\]\([^)#]' "$unpacked/LUA-API.md" | grep -vE '\]\(https?:'; then
  echo "FAIL LUA-API.md links outside the archive (above)"; status=1
fi
grep -q 'LUA_DLL_NAME' "$unpacked/LUA-API.md" ||
  { echo "FAIL LUA-API.md does not tell how DLLs for a host with another Lua DLL are made"; status=1; }
# It stands alone: what it names that the archive does not hold, it says
# is not in the archive (no source release is built, and the project's
# pages are not packed).
if grep -n 'source release' "$unpacked/LUA-API.md"; then
  echo "FAIL LUA-API.md points at a source release (above)"; status=1
fi
tick='`'
while read -r page; do
  [ -e "$unpacked/$page" ] && continue
  tr '\n' ' ' <"$unpacked/LUA-API.md" | grep -qE "$tick$page$tick[^.]*not in the Windows archive" ||
    { echo "FAIL LUA-API.md names $page, which the archive does not hold, without saying so"; status=1; }
done < <(grep -oE '`docs/[^`]*`' "$unpacked/LUA-API.md" | tr -d '`' | sort -u)
# The binary version block (VS_FIXEDFILEINFO) holds MAJOR.MINOR.PATCH.0 as
# two 32-bit words, high and low, for the file and for the product.
IFS=. read -r major minor patch <<<"$version"
expected_words=$(printf '%08x %08x %08x %08x' $(( major << 16 | minor )) $(( patch << 16 )) \
  $(( major << 16 | minor )) $(( patch << 16 )))
for pair in "${modules[@]}"; do
  dll=$unpacked/${pair%%:*}
  name=${pair##*:luaopen_}
  # The module's section, and every function of its registration table.
  grep -q "^## $name: " "$unpacked/LUA-API.md" || { echo "FAIL LUA-API.md has no section for $name"; status=1; }
  tr '\n' ' ' <"$unpacked/LUA-API.md" | grep -Eq "global table[^.]*[\"\`]$name[\"\`]" ||
    { echo "FAIL LUA-API.md does not say that $name sets the global table $name"; status=1; }
  source=$(grep -rl --include='*.cpp' "luaopen_$name(" "$source_dir"/*/ | grep -v '/tests/' | head -n 1)
  for function in $(grep -o '{"[A-Za-z]*", ' "$source" | tr -d '{", '); do
    grep -q "\`$name\.$function(" "$unpacked/LUA-API.md" ||
      { echo "FAIL LUA-API.md does not give $name.$function"; status=1; }
  done
  signature=$(LC_ALL=C grep -obUaP '\xbd\x04\xef\xfe' "$dll" | head -n 1 | cut -d: -f1)
  words=$(od -An -tx4 -j $(( ${signature:-0} + 8 )) -N 16 "$dll" | xargs)
  [ -n "$signature" ] && [ "$words" = "$expected_words" ] ||
    { echo "FAIL ${pair%%:*}: version block '$words', expected '$expected_words'"; status=1; }
  if "$objdump" -h "$dll" | grep -q '\.debug'; then
    echo "FAIL ${pair%%:*} carries debug information"; status=1
  fi
  # The version resource's strings are UTF-16.
  strings=$(strings -e l "$dll")
  for key in FileVersion ProductVersion FileDescription ProductName; do
    grep -qx "$key" <<<"$strings" || { echo "FAIL ${pair%%:*} has no $key"; status=1; }
  done
  [ "$(grep -cx "$version" <<<"$strings")" -ge 2 ] ||
    { echo "FAIL ${pair%%:*}: file and product version are not $version"; status=1; }
  # Explorer's properties read the strings through the Translation entry:
  # its language and code page (two little-endian 16-bit words after the
  # key, aligned to 32 bits) must name the strings' block, LLLLCCCC.
  block=$(grep -xE '[0-9A-Fa-f]{8}' <<<"$strings" | head -n 1)
  translation=$(LC_ALL=C grep -obUaP 'T\x00r\x00a\x00n\x00s\x00l\x00a\x00t\x00i\x00o\x00n\x00\x00\x00' "$dll" |
    head -n 1 | cut -d: -f1)
  words=
  if [ -n "$translation" ]; then
    value=$(( (translation + 24 + 3) / 4 * 4 ))
    words=$(od -An -tx2 -j "$value" -N 4 "$dll" | xargs)
  fi
  [ -n "$block" ] && [ "$words" = "$(tr 'A-F' 'a-f' <<<"${block:0:4} ${block:4:4}")" ] ||
    { echo "FAIL ${pair%%:*}: Translation '$words' does not name the strings' block '$block'"; status=1; }
  "$here/check_pe.sh" "$objdump" "$dll" "${pair##*:}" || status=1
done
[ $status -eq 0 ] && echo "ok: $archive holds $listing; stripped, versioned $version"
exit $status
