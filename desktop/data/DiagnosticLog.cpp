// The diagnostic log over the platform's files, clock and process services.
#include "desktop/data/DiagnosticLog.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win/WinFile.h"
#include "platform/win/WinTime.h"

namespace {

CDiagnosticLog* g_instance = nullptr;

constexpr char kSeparator[] = "=============================================";
constexpr std::size_t kIndentCapacity = 64;

// Whether a printf-family result says the whole text fitted into `size` bytes.
bool FormatsWhole(int length, std::size_t size) { return length >= 0 && static_cast<std::size_t>(length) < size; }

}  // namespace

CDiagnosticLog::CDiagnosticLog() {
  InitializeCriticalSection(&lock_);
  indentSlot_ = TlsAlloc();
  servicesHeld_ = true;
}

CDiagnosticLog::~CDiagnosticLog() {
  Close();
  ReleaseServices();
}

CDiagnosticLog* CDiagnosticLog::Instance() {
  // Never destroyed: objects destroyed at exit may still ask for the log, and then find it
  // closed instead of gone. The exit handler registered here runs before the destructors of the
  // static objects constructed earlier.
  static CDiagnosticLog* const log = [] {
    g_instance = new CDiagnosticLog();
    std::atexit(&CDiagnosticLog::CloseAtExit);
    return g_instance;
  }();
  // Reopening after exit has begun would delete the file that holds the whole run.
  if (!log->open_ && !log->exiting_) {
    TlsSetValue(log->indentSlot_, nullptr);
    char path[MAX_PATH];
    if (BuildLogFilePath(path, sizeof path)) log->Open(path);
  }
  return log;
}

void CDiagnosticLog::CloseAtExit() {
  if (!g_instance) return;
  g_instance->exiting_ = true;
  g_instance->Close();
  g_instance->ReleaseServices();
}

void CDiagnosticLog::Printf(CDiagnosticLog* log, const char* format, ...) {
  if (!log || !log->open_ || !format) return;
  char message[kLineCapacity];
  va_list args;
  va_start(args, format);
  int length = std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  if (!FormatsWhole(length, sizeof message)) return;
  log->WriteLine(message);
}

void CDiagnosticLog::WriteLine(const char* text) {
  if (!text || !open_) return;
  EnterCriticalSection(&lock_);
  if (open_) {
    char stamp[64];
    FormatTimestamp(stamp, sizeof stamp);
    std::uintptr_t depth = reinterpret_cast<std::uintptr_t>(TlsGetValue(indentSlot_));
    char indent[kIndentCapacity];
    std::size_t blanks = depth < kIndentCapacity ? depth : kIndentCapacity - 1;
    std::memset(indent, ' ', blanks);
    indent[blanks] = '\0';
    char line[kLineCapacity];
    int length = std::snprintf(line, sizeof line, "%s,thr 0x%08X : %s%s\r\n", stamp, GetCurrentThreadId(), indent,
                               text);
    if (FormatsWhole(length, sizeof line)) WriteRawLine(line, static_cast<std::size_t>(length));
  }
  LeaveCriticalSection(&lock_);
}

// Caller holds the lock. Another process may append to the same file, so every line goes to
// the end as it is now.
void CDiagnosticLog::WriteRawLine(const char* line, std::size_t length) {
  SetFilePointer(file_, 0, nullptr, FILE_END);
  DWORD written = 0;
  WriteFile(file_, line, static_cast<DWORD>(length), &written, nullptr);
}

bool CDiagnosticLog::Open(const char* path) {
  if (open_) return true;
  if (!path || exiting_) return false;
  EnterCriticalSection(&lock_);
  if (!open_) {
    DeleteFileA(path);
    HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      file_ = file;
      open_ = true;
      SYSTEMTIME now;
      GetLocalTime(&now);
      char program[MAX_PATH] = "";
      GetModuleFileNameA(nullptr, program, sizeof program);
      char header[kLineCapacity];
      int length = std::snprintf(
          header, sizeof header,
          "%s\r\nLog is started on %02u.%02u.%04u, at %02u:%02u:%02u:%03u, executable: %s (ProcID: 0x%08x), "
          "compile time : %s %s\r\n",
          kSeparator, unsigned{now.wDay}, unsigned{now.wMonth}, unsigned{now.wYear}, unsigned{now.wHour},
          unsigned{now.wMinute}, unsigned{now.wSecond}, unsigned{now.wMilliseconds}, program, GetCurrentProcessId(),
          __DATE__, __TIME__);
      if (FormatsWhole(length, sizeof header)) WriteRawLine(header, static_cast<std::size_t>(length));
    }
  }
  bool isOpen = open_;
  LeaveCriticalSection(&lock_);
  return isOpen;
}

void CDiagnosticLog::Close() {
  if (!servicesHeld_) return;
  EnterCriticalSection(&lock_);
  if (open_) {
    WriteLine("Log finished");
    CloseHandle(file_);
    file_ = nullptr;
    open_ = false;
  }
  LeaveCriticalSection(&lock_);
}

void CDiagnosticLog::ReleaseServices() {
  if (!servicesHeld_) return;
  servicesHeld_ = false;
  DeleteCriticalSection(&lock_);
  TlsFree(indentSlot_);
  indentSlot_ = TLS_OUT_OF_INDEXES;
}

bool CDiagnosticLog::BuildLogFilePath(char* path, std::size_t size) {
  if (!path || size == 0) return false;
  char drive[MAX_PATH];
  UINT driveLength = GetWindowsDirectoryA(drive, sizeof drive);
  if (driveLength == 0 || driveLength >= sizeof drive) return false;
  if (char* backslash = std::strchr(drive, '\\')) *backslash = '\0';

  char program[MAX_PATH];
  DWORD programLength = GetModuleFileNameA(nullptr, program, sizeof program);
  if (programLength == 0 || programLength >= sizeof program) return false;
  const char* backslash = std::strrchr(program, '\\');
  std::string name = backslash ? backslash + 1 : program;
  // The extension is looked for in the file name only: a dot in a folder name is not one.
  std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);

  return FormatsWhole(std::snprintf(path, size, "%s\\%s_log.txt", drive, name.c_str()), size);
}

void CDiagnosticLog::FormatTimestamp(char* text, std::size_t size) {
  if (!text || size == 0) return;
  SYSTEMTIME now;
  GetLocalTime(&now);
  LARGE_INTEGER counter{};
  QueryPerformanceCounter(&counter);
  std::snprintf(text, size, "%02u:%02u:%02u(%" PRId64 ")", unsigned{now.wHour}, unsigned{now.wMinute},
                unsigned{now.wSecond}, counter.QuadPart);
}
