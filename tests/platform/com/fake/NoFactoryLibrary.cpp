// A shared library for the COM tests that loads but is no in-process server: it exports
// DllCanUnloadNow and nothing to create objects with.
#include "platform/com/Com.h"

extern "C" HRESULT DllCanUnloadNow() { return S_OK; }
