/*
 * Keeps global memory blocks on the heap, with the address of each Block as its handle. A
 * process-wide set holds the live ones, and a call that takes a handle looks it up there before
 * touching the block, so a handle not in the set gives an error. One mutex guards the set, the
 * lock counts and the test fault that can make a chosen call fail.
 */
#include "platform/win/GlobalMemory.h"

#include <mutex>
#include <new>
#include <set>
#include <vector>

#include "platform/win/NeverDestroyed.h"
#include "platform/win/WinFile.h"

namespace {

struct Block {
  std::vector<unsigned char> bytes;
  // Only GlobalUnlock's answer depends on this; a resize or free goes ahead at any count.
  unsigned locks = 0;
};

struct State {
  std::mutex mutex;
  std::set<Block*> blocks;
  bool armed = false;
  win::MemoryCall call = win::MemoryCall::kAlloc;
  unsigned nth = 0;
  unsigned counted = 0;
};

State& TheState() {
  static win::NeverDestroyed<State> state;
  return *state;
}

// Counts a call of this kind; true when it is the one armed to fail. Called under the mutex.
bool FaultNow(State& state, win::MemoryCall call) {
  if (!state.armed || state.call != call) return false;
  // Armed with nth 2, the first matching call counts 1 and goes on; the second counts 2, fails and
  // disarms.
  if (++state.counted != state.nth) return false;
  state.armed = false;
  return true;
}

Block* Find(State& state, HGLOBAL handle) {
  auto* block = static_cast<Block*>(handle);
  // Compares addresses without reading through the handle, which may be dangling.
  return state.blocks.count(block) ? block : nullptr;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT, SIZE_T bytes) {
  State& state = TheState();
  std::lock_guard<std::mutex> lock(state.mutex);
  // A zero size is refused before FaultNow runs, so it does not use up a count.
  if (bytes == 0 || FaultNow(state, win::MemoryCall::kAlloc)) {
    SetLastError(bytes == 0 ? ERROR_INVALID_PARAMETER : ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto* block = new (std::nothrow) Block;
  if (!block) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  try {
    block->bytes.assign(bytes, 0);
  } catch (const std::bad_alloc&) {
    delete block;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  state.blocks.insert(block);
  return block;
}

void* GlobalLock(HGLOBAL handle) {
  State& state = TheState();
  std::lock_guard<std::mutex> lock(state.mutex);
  Block* block = Find(state, handle);
  if (!block || FaultNow(state, win::MemoryCall::kLock)) {
    SetLastError(block ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_HANDLE);
    return nullptr;
  }
  ++block->locks;
  return block->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL handle) {
  State& state = TheState();
  std::lock_guard<std::mutex> lock(state.mutex);
  Block* block = Find(state, handle);
  if (!block) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (block->locks > 0) --block->locks;
  // FALSE is also the answer for a bad handle; the cleared error tells the two apart. After two
  // locks, the first unlock leaves 1 and answers TRUE, the second leaves 0 and answers FALSE.
  SetLastError(ERROR_SUCCESS);
  return block->locks > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalReAlloc(HGLOBAL handle, SIZE_T bytes, UINT) {
  State& state = TheState();
  std::lock_guard<std::mutex> lock(state.mutex);
  Block* block = Find(state, handle);
  if (!block || bytes == 0 || FaultNow(state, win::MemoryCall::kReAlloc)) {
    SetLastError(!block ? ERROR_INVALID_HANDLE : bytes == 0 ? ERROR_INVALID_PARAMETER : ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  try {
    // May move the bytes, so addresses from earlier GlobalLock calls must be fetched again; the
    // handle is the Block's address and stays. If memory runs out, the vector keeps its old
    // contents.
    block->bytes.resize(bytes, 0);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return block;
}

SIZE_T GlobalSize(HGLOBAL handle) {
  State& state = TheState();
  std::lock_guard<std::mutex> lock(state.mutex);
  Block* block = Find(state, handle);
  if (!block) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return block->bytes.size();
}

HGLOBAL GlobalFree(HGLOBAL handle) {
  State& state = TheState();
  std::lock_guard<std::mutex> lock(state.mutex);
  Block* block = Find(state, handle);
  if (!block) {
    SetLastError(ERROR_INVALID_HANDLE);
    return handle;
  }
  state.blocks.erase(block);
  delete block;
  return nullptr;
}

namespace win {

void ArmMemoryFault(MemoryCall call, unsigned nth) {
  State& state = TheState();
  std::lock_guard<std::mutex> lock(state.mutex);
  // An nth of 0 arms nothing, which is how DisarmMemoryFault works.
  state.armed = nth > 0;
  state.call = call;
  state.nth = nth;
  state.counted = 0;
}

void DisarmMemoryFault() { ArmMemoryFault(MemoryCall::kAlloc, 0); }

std::size_t LiveGlobalBlocks() {
  State& state = TheState();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.blocks.size();
}

}  // namespace win
