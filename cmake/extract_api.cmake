# Writes LUA-API.md for the Windows archive to OUTPUT: the installation
# guide, then each module's Lua API (its folder's API.md), in the modules'
# order.
#   cmake -DINSTALL_GUIDE=... -DAPI_FILES=a|b|... -DOUTPUT=... -P extract_api.cmake
file(READ ${INSTALL_GUIDE} text)
string(REPLACE "|" ";" api_files "${API_FILES}")
foreach(api ${api_files})
  file(READ ${api} part)
  string(APPEND text "${part}\n")
endforeach()
file(WRITE ${OUTPUT} "${text}")
