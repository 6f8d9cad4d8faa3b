// Just enough COM for the programs that initialise it: result codes and the per-thread
// initialisation count. Nothing here loads servers yet.
#pragma once

#include <cstdint>

using HRESULT = std::int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;

inline constexpr bool SUCCEEDED(HRESULT result) { return result >= 0; }
inline constexpr bool FAILED(HRESULT result) { return result < 0; }

// Counts initialisations of the calling thread: the first answers S_OK, each further one S_FALSE
// (and still needs its own CoUninitialize), as the apartment model does.
HRESULT CoInitialize(void* reserved);
// Undoes one CoInitialize of the calling thread; an unmatched call changes nothing.
void CoUninitialize();

namespace com {
// The calling thread's initialisation count.
int InitializationCount();
}  // namespace com
