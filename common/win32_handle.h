#pragma once
// Windows only: our classes keep a HANDLE as intptr_t so that their headers need no
// <windows.h>; this turns it back.
#include <windows.h>

#include <cstdint>

namespace kvd {

inline HANDLE AsHandle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace kvd
