# Linux: what differs from Windows, in one place. Included by the root
# CMakeLists.txt; cmake/platform-windows.cmake defines the same functions
# and variables.

find_package(PkgConfig REQUIRED)
pkg_check_modules(LUA51 REQUIRED IMPORTED_TARGET lua5.1)
# Modules take the Lua API from the process that loads them: headers only.
add_library(lua_api INTERFACE)
target_include_directories(lua_api INTERFACE ${LUA51_INCLUDE_DIRS})

# Where `cmake --install` puts the modules: under the prefix, the folder
# that Lua 5.1's default package.cpath searches.
set(GUNNER_LUA_MODULE_DIR "lib/lua/5.1" CACHE STRING "Install folder of the Lua modules, relative to the prefix or absolute")

# A module's shared object: its open function the one symbol it exports.
function(gunner_platform_module target description)
  target_link_options(${target} PRIVATE
    "-Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/lua_module.map")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
    "${PROJECT_SOURCE_DIR}/cmake/lua_module.map")
  target_link_libraries(${target} PRIVATE m)
endfunction()

# The stand-in host as libCockpitBase.so, with its Lua side for scripts.
function(gunner_platform_standin target)
  target_link_libraries(${target} PRIVATE lua_api)
endfunction()

# The suite that runs here: the modules in real Lua 5.1 and LuaJIT.
set(GUNNER_TEST_SUITE_DIR tests)
option(GUNNER_SIGHT_TOOLS "Build the sight-tuning tools (fit_drag, sight_envelope)" ON)
set(GUNNER_BENCHMARKS_POSSIBLE ON)

macro(gunner_platform_package)
  install(TARGETS ${GUNNER_MODULES} LIBRARY DESTINATION ${GUNNER_LUA_MODULE_DIR})
endmacro()
