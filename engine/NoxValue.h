// Typed values, field types and the text, number and date-time routines the whole engine shares.
#pragma once

#include <cstdint>

#include "engine/NoxTypes.h"

// The 32-bit change stamp of a date (yyyymmdd) and a time (hhmmss):
// ((year - 2002) * 400 + month * 32 + day) * 100000 + hour * 3600 + minute * 60 + second,
// in unsigned 32-bit arithmetic that wraps.
std::uint32_t DateTimeToStamp(std::uint32_t date, std::uint32_t time);

// The current local date (yyyymmdd) and time (hhmmss).
void GetNowDateTime(std::uint32_t* date, std::uint32_t* time);
