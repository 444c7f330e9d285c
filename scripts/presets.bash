# Sourced by the scripts, after setting root to the project's root: where
# each configure preset of CMakePresets.json builds, read from the file
# itself, so that a folder is named in one place.

# The folder of preset $1: its binaryDir, with ${sourceDir} as root.
preset_folder() { # preset
  local dir
  dir=$(awk -v want="\"$1\"," '
    $1 == "\"name\":" { name = $2 }
    $1 == "\"binaryDir\":" && name == want { d = $2; gsub(/[",]/, "", d); print d; exit }' "$root/CMakePresets.json")
  [ -n "$dir" ] || { echo "CMakePresets.json has no configure preset '$1' with a binaryDir" >&2; exit 2; }
  echo "${dir//\$\{sourceDir\}/$root}"
}
