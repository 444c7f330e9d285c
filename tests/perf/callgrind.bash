# Sourced by tests/perf/check_instructions.sh and bench/run: instructions
# counted by callgrind for n units of a case, less those for none (the
# set-up), per unit.
#   per_unit N COMMAND...   runs "COMMAND... 0" and "COMMAND... N"

# The instructions callgrind collects for one run of COMMAND....
instructions() { # command...
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 | awk '/Collected/ {print $4}'
}

per_unit() { # n command...
  local n=$1 base full
  shift
  base=$(instructions "$@" 0)
  full=$(instructions "$@" "$n")
  echo $(( (full - base) / n ))
}
