/*
 * Moves values between dialog fields and the program's data, and shows the message boxes used for
 * refusals. The number readers take their text through FieldText, which cuts it to the caller's
 * limit before it is parsed. They return false without a message, so the caller picks the
 * sentence, while ReadTypedText and ShowListAdd show their own. Weight conversions depend on the
 * current user's unit setting in theDataManager, read afresh on each call.
 */
#include "desktop/ui/EditorFields.h"

#include <cmath>
#include <limits>

#include "desktop/data/DataManager.h"
#include "desktop/data/ProfileRules.h"
#include "desktop/data/ProgramFiles.h"
#include "desktop/data/RecordLists.h"
#include "platform/mfc/Resource.h"

namespace {
constexpr char kErrorCaption[] = "Error!";
constexpr UINT kErrorBox = MB_OK | MB_ICONEXCLAMATION;
constexpr UINT kStrDuplicateItem = 40426;
}  // namespace

void ShowErrorString(CWnd& wnd, UINT stringId) {
  wnd.MessageBox(mfc::LoadResourceString(stringId).c_str(), kErrorCaption, kErrorBox);
}

void ShowDataLayerSentence(CWnd& wnd) { wnd.MessageBox(theDataManager.ErrorText, kErrorCaption, kErrorBox); }

bool ShowListAdd(CWnd& wnd, datalayer::ListAdd outcome) {
  switch (outcome) {
    case datalayer::ListAdd::kAdded:
      return true;
    case datalayer::ListAdd::kAlreadyListed:
      ShowErrorString(wnd, kStrDuplicateItem);
      return false;
    case datalayer::ListAdd::kFailed:
      // Leaves the switch for the data layer's sentence below, which any outcome without a case
      // would also reach.
      break;
  }
  ShowDataLayerSentence(wnd);
  return false;
}

std::string FieldText(const CWnd& wnd, int id, int maxChars) {
  std::string text;
  wnd.GetDlgItemText(id, text);
  if (text.size() > static_cast<std::size_t>(maxChars)) text.resize(static_cast<std::size_t>(maxChars));
  return text;
}

bool ReadTypedText(CWnd& wnd, int id, std::size_t maxChars, std::string& stored) {
  std::string typed;
  wnd.GetDlgItemTextUtf8(id, typed);
  std::string why;
  if (TakeTypedText(typed, maxChars, &stored, &why)) return true;
  wnd.MessageBox(why.c_str(), kErrorCaption, kErrorBox);
  return false;
}

bool ReadNumberField(const CWnd& wnd, int id, int maxChars, double& value, const double* empty) {
  const std::string text = FieldText(wnd, id, maxChars);
  // The engine reads an empty text as 0; a field left empty is no number unless it has a default.
  if (text.empty()) {
    if (empty == nullptr) return false;
    value = *empty;
    return true;
  }
  return ParseNumberText(text.c_str(), &value);
}

bool ReadWholeNumberField(const CWnd& wnd, int id, int maxChars, long& value) {
  const std::string text = FieldText(wnd, id, maxChars);
  return !text.empty() && ParseWholeNumberText(text.c_str(), &value);
}

bool ReadCountField(const CWnd& wnd, int id, int maxChars, WORD& count) {
  double value = 0;
  // The range is tested on the double, before the cast, because converting an out-of-range double
  // to WORD is undefined. 65535 passes, while 65536, 0.5 and 7.5 are refused; a NaN fails too, as
  // it never equals its own truncation.
  if (!ReadNumberField(wnd, id, maxChars, value, nullptr) || value != std::trunc(value) || !(value >= 1) ||
      !(value <= std::numeric_limits<WORD>::max())) {
    return false;
  }
  count = static_cast<WORD>(value);
  return true;
}

bool MetricUnits() { return theDataManager.CurrentUser.Units != 0; }

float ShownWeight(float kg) {
  float shown = kg;
  if (!MetricUnits()) theDataManager.Calculator.KgToLbs(shown, kg);
  return shown;
}

float ShownCaloriesPerKg(float perKg) {
  return MetricUnits() ? perKg : theDataManager.Calculator.PerKgAsPerPound(perKg);
}

float TypedWeightInKg(double typed) {
  // Narrowed to float before converting, so a tiny positive entry can come back as 0; a caller
  // that divides by the result must test the result, not the typed number.
  const float value = static_cast<float>(typed);
  float kg = value;
  if (!MetricUnits()) theDataManager.Calculator.LbsToKg(kg, value);
  return kg;
}

void SetNumberField(CWnd& wnd, int id, double value, int decimals) {
  wnd.SetDlgItemText(id, NumberAsText(value, decimals).c_str());
}

bool FillUnits(CComboBox& box, WORD unitId, const UnitRec*& family, int& size) {
  box.ResetContent();
  family = theDataManager.Calculator.GetUnitList(unitId, size);
  // Without a family the size must be 0, or the loop below would index a null pointer.
  if (!family) size = 0;
  int selected = -1;
  for (int i = 0; i < size; ++i) {
    box.AddString(family[i].Name);
    // The first match wins; selected stays -1 when none is found, which gives the fallback to
    // entry 0 and the false result.
    if (selected < 0 && family[i].UnitID == unitId) selected = i;
  }
  if (size > 0) box.SetCurSel(selected < 0 ? 0 : selected);
  return selected >= 0;
}
