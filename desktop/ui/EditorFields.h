// What the user and plan editors and the users and plans page share: their error boxes and the
// reading and writing of number fields. Nothing here keeps state or owns anything.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "desktop/data/Calculator.h"
#include "desktop/data/ProfileRules.h"
#include "desktop/data/ProgramFiles.h"
#include "platform/mfc/Controls.h"
#include "platform/mfc/Wnd.h"

namespace datalayer {
enum class ListAdd;
}

// An error or refusal: the string of `stringId`, caption "Error!", exclamation icon, OK.
void ShowErrorString(CWnd& wnd, UINT stringId);
// The sentence that the last refused data-layer operation left in theDataManager.
void ShowDataLayerSentence(CWnd& wnd);
// An add of an item to a list (desktop/data/RecordLists.h) as the user meets it: nothing when it
// was added, 40426 "Duplicated item!" for a name the list holds, the data layer's sentence for a
// failure. True when the item was added.
[[nodiscard]] bool ShowListAdd(CWnd& wnd, datalayer::ListAdd outcome);
// The field's text (at most `maxChars` characters) as a number; an empty field is `empty` when
// given, otherwise no number. False when the text is no number.
bool ReadNumberField(const CWnd& wnd, int id, int maxChars, double& value, const double* empty);
// The field's text (at most `maxChars` characters) as a whole number, a fraction dropped (45.9
// reads 45). False when the field is empty or its text is no number.
bool ReadWholeNumberField(const CWnd& wnd, int id, int maxChars, long& value);
// The field's text (at most `maxChars` characters) as a count of 1 to 65535, such as a period or
// a day number; "7.00" reads as 7. False when it is no number, has a fraction or lies outside
// that range, so that nothing wraps into a 16-bit field.
[[nodiscard]] bool ReadCountField(const CWnd& wnd, int id, int maxChars, WORD& count);
// The number with `decimals` decimals into the field.
void SetNumberField(CWnd& wnd, int id, double value, int decimals);
// The unit texts the pages and dialogs show (string ids).
inline constexpr UINT kStrFoot = 40167;
inline constexpr UINT kStrCm = 40168;
inline constexpr UINT kStrKg = 40169;
inline constexpr UINT kStrLb = 40170;
// True when the current user works in kilograms and centimetres, false for pounds, feet and
// inches.
bool MetricUnits();
// A weight in kilograms as the current user reads it.
float ShownWeight(float kg);
// Calories per kilogram of body weight as the current user reads them (per pound in pounds).
float ShownCaloriesPerKg(float perKg);
// A weight typed in the current user's unit, in kilograms.
float TypedWeightInKg(double typed);
// The field's text, cut to `maxChars` characters.
std::string FieldText(const CWnd& wnd, int id, int maxChars);
// The text a person typed into the field as the databases keep it (TakeTypedText,
// desktop/data/ProfileRules.h; `maxChars` 0: no limit). False after showing why it cannot be kept;
// the field keeps the text, for the person to change.
[[nodiscard]] bool ReadTypedText(CWnd& wnd, int id, std::size_t maxChars, std::string& stored);
// The text into a record's name buffer, cut to fit, the rest of the buffer zeroed. A source
// buffer is read up to its terminator or its end, whichever comes first.
template <std::size_t N>
void CopyText(char (&into)[N], const char* text, std::size_t textCapacity) {
  std::memset(into, 0, N);
  std::memcpy(into, text, strnlen(text, std::min(textCapacity, N - 1)));
}
template <std::size_t N>
void CopyText(char (&into)[N], const std::string& text) {
  CopyText(into, text.c_str(), text.size());
}
template <std::size_t N, std::size_t M>
void CopyText(char (&into)[N], const char (&text)[M]) {
  CopyText(into, text, M);
}
// A pasted name made free: a point appended for as long as `taken(name, found)` finds a record
// of that name and the name is shorter than `maxChars`. False when `taken` could not look (it
// returns false, having shown why); the name is then as far as it got.
template <typename Taken>
[[nodiscard]] bool FreeName(std::string& name, std::size_t maxChars, Taken taken) {
  while (name.size() < maxChars) {
    bool found = false;
    if (!taken(name, found)) return false;
    if (!found) break;
    name += '.';
  }
  return true;
}
// The units of the family of `unitId` (0: the whole unit table) into the box, with that unit
// selected (the first entry when it is not in the family); the family's first entry and size
// come back in `family` and `size` (nullptr and 0 for an id of no family). False when the unit is
// not in the list.
bool FillUnits(CComboBox& box, WORD unitId, const UnitRec*& family, int& size);
