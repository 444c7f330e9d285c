#!/usr/bin/env bash
# Usage: check_package.sh BUILD_DIR OBJDUMP VERSION DLL:OPEN_FUNCTION...
# Builds the ZIP archive and checks what a user unpacks: exactly the listed
# DLLs, the Lua API and the example; each DLL without debug information,
# with its version resource, importing and exporting what it should.
set -euo pipefail
build=$1 objdump=$2 version=$3
shift 3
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
for pair in "${modules[@]}"; do
  dll=$unpacked/${pair%%:*}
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
  "$here/check_pe.sh" "$objdump" "$dll" "${pair##*:}" || status=1
done
[ $status -eq 0 ] && echo "ok: $archive holds $listing; stripped, versioned $version"
exit $status
