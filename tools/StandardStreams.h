// The standard streams of the command-line tools. A tool started with one of them closed would
// give that descriptor to the first file it opens, and then write its answers or messages into
// that file: each tool refuses to start instead. An answer that cannot be written (a closed or
// full standard output) is said on standard error and fails the tool.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tools {

// True while `stream`'s descriptor is open.
inline bool StreamIsOpen(std::FILE* stream) {
  errno = 0;
  return std::ftell(stream) >= 0 || errno != EBADF;
}

// True when standard input, output and error are all open; otherwise false, with
// "<tool>: standard input, output and error must be open" on standard error when that one is.
inline bool StandardStreamsOpen(const char* tool) {
  if (StreamIsOpen(stdin) && StreamIsOpen(stdout) && StreamIsOpen(stderr)) return true;
  if (StreamIsOpen(stderr)) std::fprintf(stderr, "%s: standard input, output and error must be open\n", tool);
  return false;
}

// After `flushed` told whether the answers so far reached standard output: false, with
// "<tool>: cannot write the answer to standard output: <reason>" on standard error, when they did
// not.
inline bool AnswersWritten(const char* tool, bool flushed) {
  if (flushed) return true;
  const int reason = errno;
  std::fprintf(stderr, "%s: cannot write the answer to standard output: %s\n", tool, std::strerror(reason));
  return false;
}

}  // namespace tools
