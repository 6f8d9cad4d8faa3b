/*
 * Three process-wide atomics hold the module handle, set by the library's load and read when a
 * path is looked up, and the counts that stores and server locks raise and lower and the unload
 * answer adds up.
 */
#include "syncprovider/ProviderModule.h"

#include <atomic>

#include "desktop/data/DiagnosticLog.h"

namespace {

std::atomic<HMODULE> g_module{nullptr};
std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};

}  // namespace

void ProviderModuleAttach(HMODULE module) { g_module = module; }

HMODULE ProviderModuleHandle() { return g_module; }

std::string ProviderLibraryFolder() {
  char path[MAX_PATH] = {};
  // With no handle attached this passes null, for which Windows names the running program's file.
  const DWORD length = GetModuleFileNameA(ProviderModuleHandle(), path, sizeof path);
  // A cut path would name another folder.
  if (length == 0 || length >= sizeof path) return {};
  const std::string module(path, length);
  const std::size_t slash = module.find_last_of('\\');
  return slash == std::string::npos ? std::string() : module.substr(0, slash);
}

void ProviderObjectCreated() { ++g_objects; }
void ProviderObjectDestroyed() { --g_objects; }
void ProviderLock() { ++g_locks; }
void ProviderUnlock() { --g_locks; }

HRESULT ProviderCanUnloadNow() { return g_objects + g_locks == 0 ? S_OK : S_FALSE; }

void LogProviderLine(const char* text) { CDiagnosticLog::Printf(CDiagnosticLog::Instance(), "%s\n", text); }
