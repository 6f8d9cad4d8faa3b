// The layer under jet::WriteDatabase: the whole Jet 4 file image of a model, built in memory.
// WriteDatabase refuses names Access itself refuses; tests that must prove a reader's refusal of
// such names build their file here with the check turned off.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ado/jet/JetModel.h"

namespace jet {

enum class NameCheck : std::uint8_t { kAccessRules, kNone };

// Fills *image with the file (a whole number of 4,096-byte pages). False with the reason in *error
// for a value that does not fit its column, a duplicate primary key, a name the rules refuse, or
// more data than the file's maps can describe.
[[nodiscard]] bool EncodeDatabase(const Database& database, NameCheck names, std::vector<std::uint8_t>* image,
                                  std::string* error);

}  // namespace jet
