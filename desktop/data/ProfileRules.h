// What a person's records may hold: the values a person can have and the amounts a day, a meal or
// a catalogue can hold. Every dialog that takes such a value checks it with these before it
// stores anything; the limits live here so that every place that accepts a value holds the same
// ones. A number that is no number (NaN) or no finite number is refused by each.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// An age in years above 0 and below 150.
bool IsPersonAge(double years);
// A height in centimetres above 0 and below 300.
bool IsPersonHeight(double centimetres);
// A body weight in kilograms above 0 and below 700.
bool IsPersonWeight(double kilograms);
// A girth of the body (wrist, waist, hip, forearm) in centimetres: 0 (not measured) or more and
// below 300.
bool IsBodyGirth(double centimetres);
// A day's water intake in litres: 0 (none recorded) or more and below 100.
bool IsWaterIntake(double litres);
// A blood pressure in mmHg: 0 (none recorded) or more and below 500.
bool IsBloodPressure(double mmHg);
// A name that holds at least one character other than a blank (space or tab).
bool IsPersonName(const char* name);

// The most characters a name column keeps: the user, plan, catalogue, meal, exercise set and
// schedule name columns are char(30), a character of which ends the text.
inline constexpr std::size_t kNameColumnChars = 29;

// The one way text a person typed goes into the databases. `typed` is the text as the field holds
// it (UTF-8, every character kept); *stored gets the code page's bytes the databases keep. Refused,
// with *stored untouched and the sentence for the person in *why, when the code page lacks some of
// its characters (each is named: nothing is ever stored in place of a character) or when it holds
// more than `maxChars` characters (0: no limit).
[[nodiscard]] bool TakeTypedText(std::string_view typed, std::size_t maxChars, std::string* stored, std::string* why);

// An amount of a food (in any of its units) above 0 and below 100000.
bool IsFoodAmount(double amount);
// An amount that the rows keep and show as 0: amounts are stored and shown with two decimals, so
// 0.004 is no amount at all.
bool IsZeroAmount(double amount);
// The minutes of one exercise on one day: above 0 and at most the 1440 minutes of a day.
bool IsExerciseMinutes(double minutes);
// Calories burnt by an exercise: 0 or more and below 100000.
bool IsBurntCalories(double calories);
// One nutrient amount of a catalogue food (calories, grams or milligrams per its size): 0 or more
// and below 1000000.
bool IsNutrientAmount(double amount);
// The scale of a printout: above 0 and at most 10 times.
bool IsPrintScale(double scale);
