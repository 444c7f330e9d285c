// What Quessar's Lua functions share: three numbers read as a vector, the
// library's one piece of state (its sight matrix), and prepareR, which sets
// it.
#pragma once

#include "aiming/lua_vector.h"
#include "aiming/sight_matrix.h"

// Shared by every Lua state of the process; the zero matrix until the
// first prepareR.
extern SightMatrix sightMatrix;

// prepareR(x, y, z, w): the body's orientation quaternion, vector part first.
int prepareR(lua_State* L);
