// Global memory blocks with the Windows calls' names: a block is reached through its handle and
// its bytes only between GlobalLock and GlobalUnlock. The address GlobalLock answers stays valid
// until the block is reallocated or freed. Blocks belong to whoever allocated them until
// GlobalFree. Every failure answers null (or 0) and sets the last error (GetLastError).
#pragma once

#include <cstddef>

#include "platform/win/WinTypes.h"

using HGLOBAL = HANDLE;
using SIZE_T = std::size_t;

inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// Bytes are always zeroed, whatever the flags say. A zero size is refused.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
void* GlobalLock(HGLOBAL block);
// FALSE once the block is no longer locked (also when it was not locked).
BOOL GlobalUnlock(HGLOBAL block);
// The block at its new size (bytes kept up to the smaller size, new ones zeroed); the handle
// stays the same. Null (the block unchanged) on failure.
HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags);
SIZE_T GlobalSize(HGLOBAL block);
// Null on success, the handle itself when it names no block.
HGLOBAL GlobalFree(HGLOBAL block);

namespace win {

// Test-only: the `nth` call (1-based) of the chosen kind after arming fails as if memory had run
// out (allocation) or the block could not be locked. One fault per arming.
enum class MemoryCall { kAlloc, kLock, kReAlloc };
void ArmMemoryFault(MemoryCall call, unsigned nth);
void DisarmMemoryFault();
// Blocks allocated and not yet freed (tests check that nothing was left behind).
std::size_t LiveGlobalBlocks();

}  // namespace win
