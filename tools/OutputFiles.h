// The one rule both tools keep for a file they write: they replace or change a regular file and
// nothing else. A name that holds a folder, a FIFO or a device is refused with a sentence and
// nothing is written; a link is followed to the name it leads to, as opening a database through it
// does, so the file there is the one written and the link stays as it was.
#pragma once

#include <string>

#include "platform/win/WinFile.h"

namespace tools {

// The name to write for `path` (links followed), or false with "<path>: <why>" in *refusal.
inline bool WritableName(const std::string& path, std::string* target, std::string* refusal) {
  win::NameHolds holds = win::NameHolds::kNothing;
  if (!win::ResolveWrittenName(path, target, &holds)) {
    *refusal = path + ": " + win::ErrorSentence(GetLastError());
    return false;
  }
  if (holds == win::NameHolds::kFolder) {
    *refusal = path + ": is a folder, not a file; nothing was written";
    return false;
  }
  if (holds == win::NameHolds::kOther) {
    *refusal = path + ": is not a regular file (a FIFO or a device, say); nothing was written";
    return false;
  }
  return true;
}

}  // namespace tools
