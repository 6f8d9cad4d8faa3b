#include "desktop/data/ProfileRules.h"

#include "desktop/data/ProgramFiles.h"
#include "platform/win/Windows1252.h"

#include <utility>

namespace {
constexpr double kAgeLimit = 150;           // years, not reached
constexpr double kHeightLimit = 300;        // cm, not reached
constexpr double kWeightLimit = 700;        // kg, not reached
constexpr double kGirthLimit = 300;         // cm, not reached
constexpr double kWaterLimit = 100;         // litres a day, not reached
constexpr double kPressureLimit = 500;      // mmHg, not reached
constexpr double kAmountLimit = 100000;     // units of a food, not reached
constexpr double kDayMinutes = 24 * 60;     // reached
constexpr double kCaloriesLimit = 100000;   // not reached
constexpr double kNutrientLimit = 1000000;  // not reached
constexpr double kScaleLimit = 10;          // reached
constexpr int kAmountDecimals = 2;          // as the rows store and show amounts

// Above 0 and below `limit`. A number that is no number fails both comparisons.
bool Positive(double value, double limit) { return value > 0 && value < limit; }
// 0 or above and below `limit`.
bool NotNegative(double value, double limit) { return value >= 0 && value < limit; }
}  // namespace

bool IsPersonAge(double years) { return Positive(years, kAgeLimit); }

bool IsPersonHeight(double centimetres) { return Positive(centimetres, kHeightLimit); }

bool IsPersonWeight(double kilograms) { return Positive(kilograms, kWeightLimit); }

bool IsBodyGirth(double centimetres) { return NotNegative(centimetres, kGirthLimit); }

bool IsWaterIntake(double litres) { return NotNegative(litres, kWaterLimit); }

bool IsBloodPressure(double mmHg) { return NotNegative(mmHg, kPressureLimit); }

bool IsPersonName(const char* name) {
  if (name == nullptr) return false;
  for (const char* c = name; *c != '\0'; ++c) {
    if (*c != ' ' && *c != '\t') return true;
  }
  return false;
}

bool TakeTypedText(std::string_view typed, std::size_t maxChars, std::string* stored, std::string* why) {
  std::string text;
  std::string lacking;
  if (!win::Utf8ToWindows1252Whole(typed, &text, &lacking)) {
    *why = "These characters cannot be stored: " + lacking + ". Please change them!";
    return false;
  }
  if (maxChars > 0 && text.size() > maxChars) {
    *why = "Name too long! A name holds at most " + std::to_string(maxChars) + " characters.";
    return false;
  }
  *stored = std::move(text);
  return true;
}

bool IsFoodAmount(double amount) { return Positive(amount, kAmountLimit); }

bool IsZeroAmount(double amount) {
  double stored = 0;
  return ParseNumberText(NumberAsText(amount, kAmountDecimals).c_str(), &stored) && stored == 0;
}

bool IsExerciseMinutes(double minutes) { return minutes > 0 && minutes <= kDayMinutes; }

bool IsBurntCalories(double calories) { return NotNegative(calories, kCaloriesLimit); }

bool IsNutrientAmount(double amount) { return NotNegative(amount, kNutrientLimit); }

bool IsPrintScale(double scale) { return scale > 0 && scale <= kScaleLimit; }
