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
