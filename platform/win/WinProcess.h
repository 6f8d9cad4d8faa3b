// Process services with the Windows calls' names and meanings: the running program's own path,
// the Windows folder, process and thread ids, critical sections, thread-local slots and shared
// libraries loaded at run time.
//
// Paths come back in Windows form: a program under the prefix's drive_<x>/ is "X:\...", any
// other program is its native path with every '/' written as '\', which win::MapPath turns back
// into the same native path. Nothing here allocates what the caller must free; a critical section
// and a thread-local slot belong to whoever initialised or allocated them and are released by the
// matching Delete/Free call. Failures set the thread's last error (GetLastError).
#pragma once

#include <pthread.h>

#include <string>
#include <vector>

#include "platform/win/WinFile.h"
#include "platform/win/WinTypes.h"

using HMODULE = void*;

inline constexpr DWORD MAX_PATH = 260;
inline constexpr DWORD TLS_OUT_OF_INDEXES = 0xFFFFFFFFu;
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
inline constexpr DWORD ERROR_PROC_NOT_FOUND = 127;

// The path of a module: the running program (module nullptr, or the program's own handle) or a
// shared library loaded into the process (the handle LoadLibraryA or GetModuleHandleExA gave), in
// the Windows form described above. A handle that names no loaded module fails with
// ERROR_MOD_NOT_FOUND. The path is cut to size - 1 characters and terminated; the result is its
// length, or `size` with ERROR_INSUFFICIENT_BUFFER when it was cut, 0 on failure.
DWORD GetModuleFileNameA(HMODULE module, char* fileName, DWORD size);

// The module that holds an address, which is how a library learns its own handle (it passes the
// address of something of its own). Only GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS lookups exist:
// `nameOrAddress` is the address. Without GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT the handle
// carries a reference of its own, which the caller gives back with FreeLibrary. An address in no
// module fails with ERROR_MOD_NOT_FOUND (*module null); other flags, a null address or a null
// `module` with ERROR_INVALID_PARAMETER.
inline constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT = 0x2;
inline constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS = 0x4;
BOOL GetModuleHandleExA(DWORD flags, const char* nameOrAddress, HMODULE* module);

// "C:\Windows", the Windows folder of the prefix's drive C:. The result is its length, or the
// size needed (terminator included) when the buffer is too small; then nothing is written.
UINT GetWindowsDirectoryA(char* buffer, UINT size);

// "C:\Windows\System", the system folder, answered as GetWindowsDirectoryA answers.
UINT GetSystemDirectoryA(char* buffer, UINT size);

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

// A shared library loaded into the process. The path is any path the file calls take: "C:\..."
// maps through the prefix, a native absolute path is taken as it is, and a name without a folder
// is looked for in the current folder only (never on the system's library search path). Every
// symbol is bound at load, so a library that needs something the process lacks fails to load
// (ERROR_MOD_NOT_FOUND) instead of failing at its first call; its global symbols may bind to the
// program's own exported copies. A library whose header names parts past its file's end (a copy
// cut short) is refused before anything of it is mapped (ERROR_BAD_FORMAT), as touching such a
// part would end the process. Each load needs its FreeLibrary; the last one unloads the library
// and runs its unload work.
HMODULE LoadLibraryA(const char* path);
using FARPROC = void (*)();
// The exported symbol `name` of a loaded library (cast to its real type by the caller), or nullptr
// with ERROR_PROC_NOT_FOUND.
FARPROC GetProcAddress(HMODULE module, const char* name);
BOOL FreeLibrary(HMODULE module);

namespace win {

// Starts `program` (any path the file calls take) with `arguments` as its own process, detached
// from this one: it keeps running when this process ends, inherits the environment (the prefix
// with it), and is never this process's child, so nothing here has to wait for it. True with its
// process id once the program is running; false with the thread's last error when the file is
// missing (ERROR_FILE_NOT_FOUND), is not a program (ERROR_BAD_FORMAT) or cannot be started.
// `workingFolder` (any path the file calls take; empty: this process's folder) must exist.
[[nodiscard]] bool StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                                DWORD* processId = nullptr, const std::string& workingFolder = {});

// The loader's own sentence for the last LoadLibraryA or GetProcAddress of this thread that
// failed (which file, which missing symbol), for messages to the user; empty when there is none.
std::string LastLibraryError();

}  // namespace win
