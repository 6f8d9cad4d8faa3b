#include "platform/com/Com.h"

namespace {
thread_local int t_initializations = 0;
}

HRESULT CoInitialize(void*) { return t_initializations++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
  if (t_initializations > 0) --t_initializations;
}

int com::InitializationCount() { return t_initializations; }
