// Units, body formulas, snapping conversions, capitalisation and date arithmetic.
//
// The factors and constants are single-precision numbers (except 94.42 and 4.15 of the male body
// fat formula); the arithmetic runs in double precision and results are returned as floats, so
// results agree to the last bit with the values other programs stored from the same formulas.
#include "desktop/data/Calculator.h"

#include <cmath>
#include <cstring>

#include "desktop/data/ProgramFiles.h"

namespace {

constexpr UnitRec kUnitTable[CCalculator::kUnitCount] = {
    {1, 1, "kg", 1.0f},      {2, 0, "oz", 0.02835f},   {3, 0, "lbs", 0.4536f},  {4, 0, "g", 0.001f},
    {50, 1, "cup", 1.0f},    {51, 0, "fl oz", 0.125f}, {52, 0, "tbsp", 0.06f},  {53, 0, "tsp", 0.02f},
    {54, 0, "pint", 2.5f},   {55, 0, "qt", 5.0f},      {56, 0, "gal", 20.0f},   {57, 0, "l", 4.22f},
    {58, 0, "ml", 0.0042f},  {100, 1, "item", 1.0f},   {101, 1, "pinch", 1.0f},
};

constexpr int kFirstVolumeIndex = 4;
constexpr int kWeightCount = 4;
constexpr int kVolumeCount = 9;
constexpr int kItemIndex = 13;
constexpr int kPinchIndex = 14;

constexpr WORD kGrams = 4;
constexpr WORD kOunces = 2;
constexpr WORD kMillilitres = 58;
constexpr WORD kFluidOunces = 51;

constexpr float kInchesPerCm = 0.39370078f;
constexpr float kFeetPerCm = 0.0328084f;
constexpr float kCmPerInch = 2.54f;
// Both directions between kilograms and pounds use the table's one factor, so that a weight typed
// in pounds and stored in kilograms reads back as typed.
constexpr int kPoundIndex = 2;
constexpr float kKgPerPound = kUnitTable[kPoundIndex].Factor;
static_assert(kUnitTable[kPoundIndex].UnitID == 3);
constexpr float kCaloriesPerKg = 7717.4995f;

// Whole part of v + 0.005 as an unsigned 16-bit number; false when it is not one. Negative and
// huge values are left alone instead of wrapping around to some other whole number.
bool RoundedDownWhole(double v, double* whole) {
  double shifted = v + 0.005;
  if (!(shifted >= 0.0 && shifted < 65536.0)) return false;
  *whole = std::trunc(shifted);
  return true;
}

// A value within 0.005 below or 0.01 above a whole number becomes that number.
float Snapped(double v) {
  double whole = 0.0;
  if (RoundedDownWhole(v, &whole) && v - whole <= 0.01) return static_cast<float>(whole);
  return static_cast<float>(v);
}

enum class CharClass { Capital, Small, Apostrophe, Other };

CharClass ClassOf(char c) {
  if (c >= 'A' && c <= 'Z') return CharClass::Capital;
  if (c >= 'a' && c <= 'z') return CharClass::Small;
  if (c == '\'') return CharClass::Apostrophe;
  return CharClass::Other;
}

}  // namespace

CCalculator::CCalculator() { std::memcpy(units_, kUnitTable, sizeof units_); }

const UnitRec* CCalculator::GetUnitList(WORD unitId, int& count) const {
  int first = 0;
  if (unitId == 0) {
    count = kUnitCount;
  } else if (unitId < 50) {
    count = kWeightCount;
  } else if (unitId < 100) {
    first = kFirstVolumeIndex;
    count = kVolumeCount;
  } else if (unitId == 100) {
    first = kItemIndex;
    count = 1;
  } else if (unitId == 101) {
    first = kPinchIndex;
    count = 1;
  } else {
    count = 0;
    return nullptr;
  }
  return &units_[first];
}

const UnitRec* CCalculator::FindUnit(WORD unitId) const {
  for (const UnitRec& unit : units_) {
    if (unit.UnitID == unitId) return &unit;
  }
  return nullptr;
}

int CCalculator::GetUnitIndex(WORD unitId) const {
  const UnitRec* unit = FindUnit(unitId);
  return unit ? static_cast<int>(unit - units_) : 0;
}

float CCalculator::ConvertUnit(float value, WORD fromId, WORD toId) const {
  if (fromId >= 100 || toId >= 100) return value;
  double from = units_[GetUnitIndex(fromId)].Factor;
  double to = units_[GetUnitIndex(toId)].Factor;
  return static_cast<float>(value * from / to);
}

WORD CCalculator::GetDefaultUnit(WORD unitId, int metric) const {
  if (unitId < 50) return metric ? kGrams : kOunces;
  if (unitId < 100) return metric ? kMillilitres : kFluidOunces;
  return unitId;
}

float CCalculator::ConvertToDefaultUnit(float amountPerUnit, WORD unitId, int metric) const {
  WORD defaultId = GetDefaultUnit(unitId, metric);
  if (unitId >= 100 || unitId == defaultId) return amountPerUnit;
  return amountPerUnit / ConvertUnit(1.0f, unitId, defaultId);
}

float CCalculator::CalcBMI(float weight, float height) const {
  if (height == 0.0f) return 0.0f;
  return static_cast<float>(double{weight} / (double{height} * height) * 10000);
}

float CCalculator::CalcBMR(WORD gender, float height, float weight, float age) const {
  if (gender == 1) {
    return static_cast<float>(5.0 * height + double{13.7f} * weight + 66.0 - double{6.8f} * age);
  }
  return static_cast<float>(double{1.8f} * height + double{9.6f} * weight + 655.0 - double{4.7f} * age);
}

float CCalculator::ApplyActivityFactor(float bmr, WORD activityLevel) const {
  static constexpr float kFactors[] = {1.2f, 1.375f, 1.55f, 1.725f, 1.9f};
  if (activityLevel >= sizeof kFactors / sizeof kFactors[0]) return bmr;
  return static_cast<float>(double{bmr} * kFactors[activityLevel]);
}

float CCalculator::CalcDailyCalorieChange(DWORD days, float fromWeight, float toWeight) const {
  double change = double{toWeight} - fromWeight;
  if (days != 0) change /= days;
  return static_cast<float>(change * kCaloriesPerKg);
}

float CCalculator::CalcBodyFat(WORD gender, float weight, float wrist, float waist, float hip, float forearm) const {
  float pounds, wristIn, waistIn, hipIn, forearmIn;
  KgToLbs(pounds, weight);
  CmToInches(wristIn, wrist);
  CmToInches(waistIn, waist);
  CmToInches(hipIn, hip);
  CmToInches(forearmIn, forearm);
  if (!(pounds > 0.0f)) return 0.0f;

  double lean;
  if (gender == 1) {
    lean = double{1.082f} * pounds + 94.42 - 4.15 * waistIn;
  } else {
    lean = double{0.732f} * pounds + double{8.987f} + double{0.3184713f} * wristIn - double{0.157f} * waistIn -
           double{0.249f} * hipIn + double{0.434f} * forearmIn;
  }
  double percent = (pounds - lean) / pounds * 100;
  if (percent < 0) return 0.0f;
  if (percent > 100) return 100.0f;
  return static_cast<float>(percent);
}

void CCalculator::CmToFeetInches(WORD& feet, float& inches, float cm) const {
  double whole = 0.0;
  feet = RoundedDownWhole(double{cm} * kFeetPerCm, &whole) ? static_cast<WORD>(whole) : 0;
  double rest = double{cm} * kInchesPerCm - feet * 12.0;
  inches = rest < 0.01 ? 0.0f : static_cast<float>(rest);
}

void CCalculator::CmToInches(float& inches, float cm) const { inches = Snapped(double{cm} * kInchesPerCm); }

void CCalculator::FeetInchesToCm(float& cm, WORD feet, float inches) const {
  cm = Snapped((feet * 12.0 + inches) * kCmPerInch);
}

// Weights are not snapped: a snap moves a value by up to a hundredth, which a weight typed in
// pounds would then read back with.
void CCalculator::KgToLbs(float& pounds, const float& kg) const {
  pounds = static_cast<float>(double{kg} / kKgPerPound);
}

void CCalculator::LbsToKg(float& kg, const float& pounds) const {
  kg = static_cast<float>(double{pounds} * kKgPerPound);
}

float CCalculator::PerKgAsPerPound(float perKg) const { return static_cast<float>(double{perKg} * kKgPerPound); }

char* CCalculator::CapitalizeName(char* text, std::size_t capacity) const {
  if (!text) return nullptr;
  CharClass previous = CharClass::Other;
  for (std::size_t i = 0; i < capacity && text[i] != '\0'; ++i) {
    CharClass current = ClassOf(text[i]);
    if (current == CharClass::Small && previous == CharClass::Other) {
      text[i] = static_cast<char>(text[i] - 'a' + 'A');
    } else if (current == CharClass::Capital && previous != CharClass::Other) {
      text[i] = static_cast<char>(text[i] - 'A' + 'a');
    }
    previous = current;
  }
  return text;
}

long CCalculator::DaysBetween(DWORD firstDate, DWORD secondDate) const {
  return ::DaysBetween(firstDate, secondDate);
}

bool CCalculator::AddDays(DWORD& date, long days) const { return ::AddDays(date, days); }
