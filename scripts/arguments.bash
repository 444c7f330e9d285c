# Sourced by the scripts: the command-line habits they share with the
# sight tools. -h or --help anywhere among the arguments prints the
# script's opening comment to stdout and exits 0, and --version its name
# and the project's version; a usage error names the argument on stderr and
# exits 2.

# The project's version, as CMakeLists.txt gives it to every binary.
project_version() {
  sed -n 's/^project(GunnerStation VERSION \([0-9.]*\).*/\1/p' "$(dirname "${BASH_SOURCE[0]}")/../CMakeLists.txt"
}

# Prints the opening comment of script $1 when an argument after it is -h
# or --help, or its name and version for --version, and exits.
script_help() {
  local script=$1 argument
  shift
  for argument in "$@"; do
    case $argument in
      --) break ;;
      -h | --help)
        awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$script"
        exit 0 ;;
      --version)
        echo "$(basename "$script") $(project_version)"
        exit 0 ;;
    esac
  done
}

# Exits 2 with the script's name and the reason.
usage_error() { # script reason
  echo "$1: $2 (--help for usage)" >&2
  exit 2
}

# For a script that takes no arguments.
no_arguments() { # script arguments...
  local script=$1
  shift
  [ $# -eq 0 ] || usage_error "$script" "unexpected argument '$1'"
}
