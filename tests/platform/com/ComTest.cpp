#include "platform/com/Com.h"

#include <thread>

#include <gtest/gtest.h>

TEST(CoInitialize, CountsPerThreadAndPairsWithUninitialize) {
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  EXPECT_EQ(com::InitializationCount(), 2);

  int otherThreadCount = -1;
  HRESULT otherThreadResult = -1;
  std::thread([&] {
    otherThreadResult = CoInitialize(nullptr);
    otherThreadCount = com::InitializationCount();
    CoUninitialize();
  }).join();
  EXPECT_EQ(otherThreadResult, S_OK);
  EXPECT_EQ(otherThreadCount, 1);

  CoUninitialize();
  CoUninitialize();
  CoUninitialize();  // unmatched: stays at zero
  EXPECT_EQ(com::InitializationCount(), 0);
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  CoUninitialize();
}
