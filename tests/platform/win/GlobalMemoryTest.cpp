// Global memory blocks: zeroed allocation, locking, growth keeping the bytes, freeing, bad
// handles, and the faults a test can arm.
#include "platform/win/GlobalMemory.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/win/WinFile.h"

namespace {

TEST(GlobalMemoryTest, BlocksKeepTheirBytesThroughGrowthUntilFreed) {
  const size_t before = win::LiveGlobalBlocks();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 8);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalSize(block), 8u);
  auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
  ASSERT_NE(bytes, nullptr);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(bytes[i], 0);
  std::memcpy(bytes, "ABCDEFGH", 8);
  EXPECT_TRUE(GlobalLock(block) != nullptr);
  EXPECT_TRUE(GlobalUnlock(block));   // still locked once
  EXPECT_FALSE(GlobalUnlock(block));  // no longer locked
  EXPECT_EQ(GlobalReAlloc(block, 12, GMEM_MOVEABLE), block);
  bytes = static_cast<unsigned char*>(GlobalLock(block));
  EXPECT_EQ(std::memcmp(bytes, "ABCDEFGH\0\0\0\0", 12), 0);
  GlobalUnlock(block);
  EXPECT_EQ(GlobalFree(block), nullptr);
  EXPECT_EQ(win::LiveGlobalBlocks(), before);

  // The freed handle names no block any more.
  EXPECT_EQ(GlobalLock(block), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GlobalFree(block), block);
  EXPECT_EQ(GlobalAlloc(GHND, 0), nullptr);
}

TEST(GlobalMemoryTest, ArmedFaultsFailTheChosenCallOnce) {
  win::ArmMemoryFault(win::MemoryCall::kAlloc, 2);
  HGLOBAL first = GlobalAlloc(GHND, 4);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(GlobalAlloc(GHND, 4), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));

  win::ArmMemoryFault(win::MemoryCall::kReAlloc, 1);
  EXPECT_EQ(GlobalReAlloc(first, 100, GMEM_MOVEABLE), nullptr);
  EXPECT_EQ(GlobalSize(first), 4u);  // unchanged
  win::ArmMemoryFault(win::MemoryCall::kLock, 1);
  EXPECT_EQ(GlobalLock(first), nullptr);
  EXPECT_NE(GlobalLock(first), nullptr);  // one fault per arming
  GlobalUnlock(first);
  win::DisarmMemoryFault();
  EXPECT_EQ(GlobalFree(first), nullptr);
}

}  // namespace
