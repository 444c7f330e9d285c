# Sourced by the scripts: the command-line habits they share with the
# sight tools. -h or --help prints the script's opening comment to stdout
# and exits 0; a usage error names the argument on stderr and exits 2.

# Prints the opening comment of script $1 when $2 is -h or --help, and exits.
script_help() {
  local script=$1
  shift
  case ${1:-} in
    -h | --help)
      awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$script"
      exit 0 ;;
  esac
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
