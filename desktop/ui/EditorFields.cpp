#include "desktop/ui/EditorFields.h"

#include "desktop/data/DataManager.h"
#include "engine/NoxValue.h"
#include "platform/mfc/Resource.h"

namespace {
constexpr char kErrorCaption[] = "Error!";
constexpr UINT kErrorBox = MB_OK | MB_ICONEXCLAMATION;
}  // namespace

void ShowErrorString(CWnd& wnd, UINT stringId) {
  wnd.MessageBox(mfc::LoadResourceString(stringId).c_str(), kErrorCaption, kErrorBox);
}

void ShowDataLayerSentence(CWnd& wnd) { wnd.MessageBox(theDataManager.ErrorText, kErrorCaption, kErrorBox); }

std::string FieldText(const CWnd& wnd, int id, int maxChars) {
  std::string text;
  wnd.GetDlgItemText(id, text);
  if (text.size() > static_cast<std::size_t>(maxChars)) text.resize(static_cast<std::size_t>(maxChars));
  return text;
}

bool ReadNumberField(const CWnd& wnd, int id, int maxChars, double& value, const double* empty) {
  const std::string text = FieldText(wnd, id, maxChars);
  if (text.empty() && empty != nullptr) {
    value = *empty;
    return true;
  }
  bool error = false;
  value = StrToDouble(text.c_str(), &error);
  return !error;
}

void SetNumberField(CWnd& wnd, int id, double value, int decimals) {
  char text[NOX_NUMBER_TEXT_SIZE];
  DoubleToStr(text, value, decimals);
  wnd.SetDlgItemText(id, text);
}

std::string DailyDatabaseName(WORD programId) { return "DailyDB" + std::to_string(programId); }

SYSTEMTIME SystemTimeOfDate(DWORD date) {
  SYSTEMTIME t{};
  t.wYear = static_cast<WORD>(date / 10000);
  t.wMonth = static_cast<WORD>(date % 10000 / 100);
  t.wDay = static_cast<WORD>(date % 100);
  return t;
}
