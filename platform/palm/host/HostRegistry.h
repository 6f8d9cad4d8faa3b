// The HotSync host's registry values and its one way of saying a failure: the conduit
// registrations and the HotSync installation's values are read and written through these.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/win/Registry.h"

namespace palm::host {

// Prints "hotsync-host: <sentence>" on standard error; answers the exit code of a failed run, 1.
int Fail(const std::string& sentence);

// A REG_SZ value without the terminating zero the writer stored, or none.
std::optional<std::string> ReadString(HKEY key, const char* name);
// Texts are stored with their terminating zero.
LONG WriteString(HKEY key, const char* name, const std::string& text);
LONG WriteDword(HKEY key, const char* name, DWORD value);
std::string RegistryError(LONG code);

}  // namespace palm::host
