// The diagnostic log: a plain-text file of technical messages, one per process, named after the
// running program ("<program>_log.txt") at the root of the drive that holds the Windows folder.
// The first use in a run deletes the previous run's file and starts a new one with a header;
// process exit writes "Log finished" and closes it.
//
// Instance() returns the one process-wide object, which the caller never deletes. Every line is
// written whole under the log's lock, so threads never interleave inside a line. Failures are
// silent: a log that cannot be created stays closed and drops its messages, and each later use
// tries again; write failures are not reported.
#pragma once

#include <atomic>
#include <cstddef>

#include "platform/win/WinProcess.h"
#include "platform/win/WinTypes.h"

class CDiagnosticLog {
 public:
  // Capacity of a formatted message and of a whole line, terminator included; a message or line
  // that does not fit is dropped.
  static constexpr std::size_t kLineCapacity = 1024;

  // The log, created on the first call; opens the file whenever the log is not open, except after
  // the process has begun to exit.
  static CDiagnosticLog* Instance();

  // Formats a message printf-style and writes it as one line. Callers pass outside text as an
  // argument ("%s"), never as the format. Nothing happens for a null or closed log.
  static void Printf(CDiagnosticLog* log, const char* format, ...) __attribute__((format(printf, 2, 3)));

  // Writes one line: time stamp, thread id, indent and text.
  void WriteLine(const char* text);

  // Starts the file at `path` afresh and writes the header; false when it cannot be created.
  // True without doing anything when the log is already open.
  bool Open(const char* path);
  // Writes "Log finished" and closes the file when open. The next Instance() starts a new file.
  void Close();

  bool IsOpen() const { return open_; }

  // "<drive of the Windows folder>\<program file name, extension replaced by _log.txt>"; false
  // when the program path is unknown or the result does not fit `size` bytes.
  static bool BuildLogFilePath(char* path, std::size_t size);
  // "hh:mm:ss(<performance counter>)" in local time; cut to fit `size` bytes.
  static void FormatTimestamp(char* text, std::size_t size);

  virtual ~CDiagnosticLog();
  CDiagnosticLog(const CDiagnosticLog&) = delete;
  CDiagnosticLog& operator=(const CDiagnosticLog&) = delete;

 private:
  CDiagnosticLog();
  static void CloseAtExit();
  void WriteRawLine(const char* line, std::size_t length);
  void ReleaseServices();

  std::atomic<bool> open_{false};
  std::atomic<bool> exiting_{false};
  bool servicesHeld_ = false;
  HANDLE file_ = nullptr;
  CRITICAL_SECTION lock_{};
  DWORD indentSlot_ = TLS_OUT_OF_INDEXES;
};
