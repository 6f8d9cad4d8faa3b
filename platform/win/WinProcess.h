// Process services with the Windows calls' names and meanings: the running program's own path,
// the Windows folder, process and thread ids, critical sections and thread-local slots.
//
// Paths come back in Windows form: a program under the prefix's drive_<x>/ is "X:\...", any
// other program is its native path with every '/' written as '\', which win::MapPath turns back
// into the same native path. Nothing here allocates what the caller must free; a critical section
// and a thread-local slot belong to whoever initialised or allocated them and are released by the
// matching Delete/Free call. Failures set the thread's last error (GetLastError).
#pragma once

#include <pthread.h>

#include "platform/win/WinFile.h"
#include "platform/win/WinTypes.h"

using HMODULE = void*;

inline constexpr DWORD MAX_PATH = 260;
inline constexpr DWORD TLS_OUT_OF_INDEXES = 0xFFFFFFFFu;
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;

// Only the running program itself (module nullptr) is known. The path is cut to size - 1
// characters and terminated; the result is its length, or `size` with ERROR_INSUFFICIENT_BUFFER
// when it was cut, 0 on failure.
DWORD GetModuleFileNameA(HMODULE module, char* fileName, DWORD size);

// "C:\Windows", the Windows folder of the prefix's drive C:. The result is its length, or the
// size needed (terminator included) when the buffer is too small; then nothing is written.
UINT GetWindowsDirectoryA(char* buffer, UINT size);

// The process's current folder in the same Windows form as GetModuleFileNameA. The result is
// its length, or the size needed (terminator included) when the buffer is too small; then
// nothing is written. 0 on failure.
DWORD GetCurrentDirectoryA(DWORD size, char* buffer);

DWORD GetCurrentProcessId();
DWORD GetCurrentThreadId();

// A lock that the thread holding it may enter again; each Enter needs its Leave. Initialise
// before the first Enter, Delete after the last Leave.
struct CRITICAL_SECTION {
  pthread_mutex_t mutex;
};

void InitializeCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);

// A slot allocated by TlsAlloc holds nullptr in every thread until that thread sets it. An index
// that is not allocated makes the calls fail with ERROR_INVALID_PARAMETER (TlsGetValue then
// answers nullptr).
DWORD TlsAlloc();
void* TlsGetValue(DWORD index);
BOOL TlsSetValue(DWORD index, void* value);
BOOL TlsFree(DWORD index);
