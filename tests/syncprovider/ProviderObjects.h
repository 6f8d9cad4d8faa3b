// The provider's store as the host gets it, through the class factory, for the tests.
#pragma once

#include <gtest/gtest.h>

#include "platform/ce/Repl.h"
#include "syncprovider/ClassFactory.h"

namespace tv::test {

// A new store with one reference, made as DllGetClassObject's factory makes it.
inline IReplStore* NewStore() {
  IClassFactory* factory = nullptr;
  EXPECT_EQ(ProviderGetClassObject(IID_IUnknown, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  IReplStore* store = nullptr;
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IReplStore, reinterpret_cast<void**>(&store)), S_OK);
  factory->Release();
  return store;
}

}  // namespace tv::test
