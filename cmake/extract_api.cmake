# Writes LUA-API.md for the Windows archive to OUTPUT: the installation
# guide, then the modules' Lua API from the README.
#   cmake -DINSTALL_GUIDE=... -DREADME=... -DOUTPUT=... -P extract_api.cmake
file(READ ${README} text)
file(READ ${INSTALL_GUIDE} guide)

# From `heading` up to the next line that starts with `end_marker`.
function(section heading end_marker out)
  string(FIND "${text}" "${heading}" first)
  if(first EQUAL -1)
    message(FATAL_ERROR "README has no '${heading}'")
  endif()
  string(SUBSTRING "${text}" ${first} -1 rest)
  string(LENGTH "${heading}" skip)
  string(SUBSTRING "${rest}" ${skip} -1 after)
  string(FIND "${after}" "${end_marker}" last)
  if(last EQUAL -1)
    message(FATAL_ERROR "README has nothing after '${heading}'")
  endif()
  math(EXPR length "${last} + ${skip}")
  string(SUBSTRING "${rest}" 0 ${length} part)
  set(${out} "${part}" PARENT_SCOPE)
endfunction()

section("## Torvane: the contact exporter" "\n## " torvane)
section("## Quessar: the aiming calculator" "\n## " quessar)
section("## FiringSolution: the firing solution" "\n## " firing_solution)
file(WRITE ${OUTPUT} "${guide}${torvane}\n${quessar}\n${firing_solution}")
