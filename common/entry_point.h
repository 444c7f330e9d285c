// An address found by name (dlsym, GetProcAddress) as the function or data
// pointer it stands for. Function and data pointers are the same size on
// every platform we build for; copying the bits avoids a cast between
// unrelated pointer types.
#pragma once

#include <cstring>

template <typename To, typename From>
To entryAs(From address)
{
    static_assert(sizeof(To) == sizeof(From));
    To to;
    std::memcpy(&to, &address, sizeof to);
    return to;
}
