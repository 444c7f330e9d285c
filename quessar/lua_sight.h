// What Quessar's Lua functions share: three numbers read as a vector, and
// prepareR, which sets the library's own sight matrix.
#pragma once

#include "aiming/lua_vector.h"

// prepareR(x, y, z, w): the body's orientation quaternion, vector part first.
int prepareR(lua_State* L);
