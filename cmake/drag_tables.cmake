# The standard drag tables (data/drag-tables/*.csv, header "mach,cd") as
# C++ rows, "{mach, cd},", one file a table, for a target's own sources to
# include where it defines its table: data compiled in, never read at run
# time. Written at configure time; the CSV files are configure
# dependencies.
function(write_drag_table_rows csv out)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${csv})
  file(STRINGS ${csv} lines)
  list(POP_FRONT lines header)
  if(NOT header STREQUAL "mach,cd")
    message(FATAL_ERROR "${csv}: the header is not mach,cd")
  endif()
  set(rows "// Written by cmake/drag_tables.cmake from ${csv}.\n")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^([0-9.]+),([0-9.]+)$")
      message(FATAL_ERROR "${csv}: not a row: ${line}")
    endif()
    string(APPEND rows "{${CMAKE_MATCH_1}, ${CMAKE_MATCH_2}},\n")
  endforeach()
  file(CONFIGURE OUTPUT ${out} CONTENT "${rows}" @ONLY)
endfunction()

# Both tables into `dir`: G1.inc and G7.inc.
function(write_standard_drag_tables dir)
  foreach(name G1 G7)
    write_drag_table_rows(${PROJECT_SOURCE_DIR}/data/drag-tables/${name}.csv ${dir}/${name}.inc)
  endforeach()
endfunction()
