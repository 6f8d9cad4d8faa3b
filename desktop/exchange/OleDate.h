// Dates as Access files and their objects carry them: a double counting days from 30 December
// 1899 (day 0), with the time of day as the fraction; before that day the fraction still counts
// forward in time from the start of its day (-1.25 is 29 December 1899, 06:00).
#pragma once

#include <cstdint>

// The date of year, month, day, hour, minute and second; 0.0 for a date or time that does not
// exist (month 13, 29 February of a common year, 24:00:00, a year above 9999).
double OleDateFromParts(std::int16_t year, std::int16_t month, std::int16_t day, std::int16_t hour,
                        std::int16_t minute, std::int16_t second);

// The engine's date word (yyyymmdd) and time word (hhmmss) of a date, to the nearest second.
// False for a value outside years 1 to 9999, or one that is no number.
[[nodiscard]] bool PartsFromOleDate(double date, std::uint32_t* yyyymmdd, std::uint32_t* hhmmss);
