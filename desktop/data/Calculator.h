// The unit table with its conversions, the body formulas (body mass index, basal metabolic rate,
// activity factor, daily calorie change for a target weight, body fat), metric/English length and
// weight conversions, name capitalisation for display, and day arithmetic on yyyymmdd dates.
//
// Weights are in kg and lengths in cm unless a name says otherwise. The only state is the unit
// table; the entries returned point into it and live as long as the calculator. Nothing fails
// except a day move whose result is no 32-bit yyyymmdd date.
#pragma once

#include <cstddef>

#include "platform/win/WinTypes.h"

// One unit of the table. Factor: how many of its family's first unit one of this unit is.
struct UnitRec {
  WORD UnitID;
  WORD IsBase;  // 1 for the first unit of a family
  char Name[8];
  float Factor;
};

class CCalculator {
 public:
  static constexpr int kUnitCount = 15;

  CCalculator();

  // The first entry of the unit's family, with the family's size in `count`: id 0 is the whole
  // table, 1 to 49 the weights, 50 to 99 the volumes, 100 and 101 themselves; any other id gives
  // nullptr and 0.
  const UnitRec* GetUnitList(WORD unitId, int& count) const;
  // The entry with that id, or nullptr.
  const UnitRec* FindUnit(WORD unitId) const;
  // The entry's index; 0 (kg) for an id that is not in the table.
  int GetUnitIndex(WORD unitId) const;
  // value x factor(from) / factor(to) when both ids are below 100, else the value unchanged.
  float ConvertUnit(float value, WORD fromId, WORD toId) const;
  // The unit a quantity of that family is stored in: g or oz for weights, ml or fl oz for
  // volumes (metric non-zero chooses the first); ids of 100 and above are their own.
  WORD GetDefaultUnit(WORD unitId, int metric) const;
  // An amount per one unit turned into the amount per one default unit.
  float ConvertToDefaultUnit(float amountPerUnit, WORD unitId, int metric) const;

  // 0 when the height is 0.
  float CalcBMI(float weight, float height) const;
  // Gender 1 is male, any other value female.
  float CalcBMR(WORD gender, float height, float weight, float age) const;
  // Levels 0 (sedentary) to 4 (extremely active); any other level leaves the BMR unchanged.
  float ApplyActivityFactor(float bmr, WORD activityLevel) const;
  // Calories per day over `days` days (0: the whole change at once) to go from one weight to
  // the other. A negative count passed in arrives as a huge unsigned one: a change close to 0.
  float CalcDailyCalorieChange(DWORD days, float fromWeight, float toWeight) const;
  // Percentage from 0 to 100; 0 for a weight that is not above 0. Men use weight and waist only.
  float CalcBodyFat(WORD gender, float weight, float wrist, float waist, float hip, float forearm) const;

  // The length conversions snap a result within 0.005 below or 0.01 above a whole number to it.
  void CmToFeetInches(WORD& feet, float& inches, float cm) const;
  void CmToInches(float& inches, float cm) const;
  void FeetInchesToCm(float& cm, WORD feet, float inches) const;
  // Both weight conversions use the unit table's pound, so that a weight in pounds converted to
  // kilograms and back is the same to far below a hundredth; they do not snap.
  void KgToLbs(float& pounds, const float& kg) const;
  void LbsToKg(float& kg, const float& pounds) const;
  // Calories burnt per kilogram of body weight as calories per pound: what one pound of body
  // weight burns, one pound being LbsToKg's kilograms.
  float PerKgAsPerPound(float perKg) const;

  // Capitalises each word and lowers the rest of it ("O'NEIL's GYM" becomes "O'neil's Gym"), in
  // place, reading and writing at most `capacity` bytes. Returns `text` (nullptr for nullptr).
  char* CapitalizeName(char* text, std::size_t capacity) const;

  // The day arithmetic of desktop/data/ProgramFiles.h, for the callers that hold a calculator.
  [[nodiscard]] long DaysBetween(DWORD firstDate, DWORD secondDate) const;
  [[nodiscard]] bool AddDays(DWORD& date, long days) const;

 private:
  UnitRec units_[kUnitCount];
};
