# Windows x64, cross-built with MinGW-w64: what differs from Linux, in one
# place. Included by the root CMakeLists.txt; cmake/platform-linux.cmake
# defines the same functions and variables.

enable_language(RC)
# Every DLL and the test programs side by side, as Windows looks for them.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The host provides Lua 5.1 as its own DLL, with no import library: make one
# from the list of functions the modules call, so that they import exactly
# those from exactly that DLL.
set(LUA_DLL_NAME "lua.dll" CACHE STRING
  "The host's Lua 5.1 DLL; a wrong name would load a second Lua core into the host")
set(LUA_INCLUDE_DIR "/usr/include/lua5.1" CACHE PATH "Lua 5.1 headers")

configure_file(${PROJECT_SOURCE_DIR}/cmake/lua_imports.def.in ${CMAKE_BINARY_DIR}/lua_imports.def @ONLY)
set(LUA_IMPORT_LIBRARY ${CMAKE_BINARY_DIR}/liblua_imports.a)
add_custom_command(OUTPUT ${LUA_IMPORT_LIBRARY}
  COMMAND ${CMAKE_DLLTOOL} --input-def ${CMAKE_BINARY_DIR}/lua_imports.def
          --dllname ${LUA_DLL_NAME} --output-lib ${LUA_IMPORT_LIBRARY}
  DEPENDS ${CMAKE_BINARY_DIR}/lua_imports.def
  COMMENT "Import library for ${LUA_DLL_NAME}")
add_custom_target(lua_import_library DEPENDS ${LUA_IMPORT_LIBRARY})

add_library(lua_api INTERFACE)
target_include_directories(lua_api SYSTEM INTERFACE ${LUA_INCLUDE_DIR})
target_compile_definitions(lua_api INTERFACE LUA_BUILD_AS_DLL)
target_link_libraries(lua_api INTERFACE ${LUA_IMPORT_LIBRARY})
add_dependencies(lua_api lua_import_library)

# A module's DLL: C and C++ runtimes linked in, so that it imports from the
# Lua DLL, KERNEL32 and the system C runtime only; file and product version,
# description and product name, as Windows shows them in its properties.
function(gunner_platform_module target description)
  target_link_options(${target} PRIVATE -static)
  set(VERSION_DESCRIPTION "${description}")
  set(VERSION_FILE_NAME "${target}.dll")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
endfunction()

# The stand-in host as CockpitBase.dll, without its Lua side, so that it
# needs no Lua DLL.
function(gunner_platform_standin target)
  set_target_properties(${target} PROPERTIES PREFIX "")
  target_compile_definitions(${target} PRIVATE COCKPIT_STANDIN_WITHOUT_LUA)
  target_link_options(${target} PRIVATE -static)
endfunction()

# The suite that runs here: the DLLs under Wine. The sight tools and the
# benchmarks are Linux programs.
set(GUNNER_TEST_SUITE_DIR tests/windows)
set(GUNNER_SIGHT_TOOLS OFF)
set(GUNNER_BENCHMARKS_POSSIBLE OFF)

# The archive a user unpacks into the host: the modules' DLLs, their Lua
# API and the example script, in a flat folder, as the host loads the DLLs
# from one.
macro(gunner_platform_package)
  # Each module's Lua API is the API.md of its folder.
  set(API_FILES)
  foreach(module ${GUNNER_MODULES})
    get_target_property(dir ${module} SOURCE_DIR)
    if(NOT EXISTS ${dir}/API.md)
      message(FATAL_ERROR "${module} has no API.md in ${dir}: its Lua API for LUA-API.md")
    endif()
    list(APPEND API_FILES ${dir}/API.md)
  endforeach()
  # The list crosses the command line with | between its items.
  list(JOIN API_FILES "|" api_list)
  set(API_DOC ${CMAKE_BINARY_DIR}/LUA-API.md)
  add_custom_command(OUTPUT ${API_DOC}
    COMMAND ${CMAKE_COMMAND} -DINSTALL_GUIDE=${PROJECT_SOURCE_DIR}/docs/windows-install.md
            -DAPI_FILES=${api_list} -DOUTPUT=${API_DOC}
            -P ${PROJECT_SOURCE_DIR}/cmake/extract_api.cmake
    DEPENDS ${API_FILES} ${PROJECT_SOURCE_DIR}/docs/windows-install.md
            ${PROJECT_SOURCE_DIR}/cmake/extract_api.cmake
    VERBATIM)
  add_custom_target(api_doc ALL DEPENDS ${API_DOC})
  install(TARGETS ${GUNNER_MODULES} LIBRARY DESTINATION . RUNTIME DESTINATION .)
  install(FILES ${API_DOC} ${PROJECT_SOURCE_DIR}/examples/gunner_station.lua DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME gunner-station)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  # The archive's DLLs without debug information.
  set(CPACK_STRIP_FILES ON)
  set(CPACK_SYSTEM_NAME win64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  include(CPack)
endmacro()
