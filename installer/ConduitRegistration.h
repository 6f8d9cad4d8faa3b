// Conduit registrations with the HotSync Manager as the installer finds and removes them: one
// subkey of the Palm Desktop key (PalmDesktop.h) per conduit, holding the conduit's file name
// (REG_SZ "Conduit") and creator code (four-byte REG_DWORD "Creator") among its values. The
// installer never creates the Palm Desktop key; without it nothing is found or removed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Whether a registration with this creator exists. The subkeys are looked at in index order; one
// that cannot be opened ends the search without a match.
bool FindConduit(std::uint32_t creator);
// The name of the first registration's key with this creator, found as FindConduit finds it.
std::optional<std::string> FindConduitKey(std::uint32_t creator);
// Removes the first registration with this creator: its key with its values, in one step. False
// when there is none or its key cannot be deleted.
bool RemoveConduit(std::uint32_t creator);
