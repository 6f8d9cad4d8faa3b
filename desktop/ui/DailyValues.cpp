/*
 * Builds a table with one row per nutrient of the tracking day, rebuilt whole each time the
 * calorie level changes. OnInitDialog prepares the columns and the level box before ShowValues
 * fills the rows; a later choice goes through OnSelchangeLevel, which puts the level into the
 * shared current plan and calls ShowValues again. The intake is read from the database on each of
 * these calls.
 */
#include "desktop/ui/DailyValues.h"

#include <string>

#include "desktop/data/DataManager.h"
#include "desktop/data/ProgramFiles.h"
#include "desktop/ui/DialogParts.h"
#include "desktop/ui/EditorFields.h"
#include "desktop/ui/PageFrame.h"
#include "desktop/ui/TemplateParts.h"

namespace {

constexpr ListColumn kColumns[] = {{"Name", 70}, {"Unit", 70}, {"Intake", 70}, {"RDV", 70}, {"%DV", 70}};

}  // namespace

BEGIN_MESSAGE_MAP(HDAILYVALUE, CDialog)
  ON_CBN_SELCHANGE(IDC_VALUES_LEVEL, &HDAILYVALUE::OnSelchangeLevel)
END_MESSAGE_MAP()

void HDAILYVALUE::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_VALUES_LIST, m_list);
  DDX_Control(dx, IDC_VALUES_LEVEL, m_level);
}

BOOL HDAILYVALUE::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches m_list and m_level; neither can be used
  // before it.
  CDialog::OnInitDialog();
  PlaceDialog(*this, 200, 300, 372, 380);
  InsertListColumns(m_list, kColumns);
  SizeListColumns(m_list);
  const WORD level = theDataManager.CurrentPlan.DefaultCaloriesLevel;
  // A level the list does not hold is shown without a selection, as the values are computed for
  // the default level then.
  m_level.SetCurSel(DailyValueLevel(level) == level ? level / kCalorieLevelStep - 1 : -1);
  ShowValues(level);
  return TRUE;
}

void HDAILYVALUE::OnSelchangeLevel() {
  const int index = m_level.GetCurSel();
  // Without a selection the index is -1, which must not be turned into a level.
  if (index < 0) return;
  const WORD level = static_cast<WORD>(index * kCalorieLevelStep + kLowestCalorieLevel);
  theDataManager.CurrentPlan.DefaultCaloriesLevel = level;
  ShowValues(level);
}

void HDAILYVALUE::ShowValues(WORD level) {
  m_list.DeleteAllItems();
  // Entries that cannot be read show no name and no amount.
  NutrientTotal totals[kNutrientTotalCount + 1]{};
  // After a failed read the sentence is shown and the rows are still built from what the array
  // holds.
  if (!theDataManager.DailyDatabase.GetDailyNutrientTotals(totals, theDataManager.CurrentPlan.ProgramID,
                                                           TrackingDay)) {
    ShowDataLayerSentence(*this);
  }
  const WORD used = DailyValueLevel(level);
  for (int i = 0; i < kNutrientTotalCount; ++i) {
    const NutrientTotal& total = totals[i];
    const WORD recommended = RecommendedDailyValue(i, used);
    const int item = m_list.InsertItem(i, total.Name);
    m_list.SetItemText(item, kValueUnit, total.Unit);
    m_list.SetItemText(item, kValueIntake, NumberAsText(total.Amount, 2).c_str());
    m_list.SetItemText(item, kValueRecommended, NumberAsText(recommended, 2).c_str());
    // The division is done in double, so an intake of 30 against 60 gives 30 / 60 * 100 = 50; a
    // recommended value of 0 has no percentage.
    const std::string percent =
        recommended == 0 ? std::string("N/A") : NumberAsText(double{total.Amount} / recommended * 100, 2);
    m_list.SetItemText(item, kValuePercent, percent.c_str());
  }
  // Sized again now, since the widths depend on the texts just inserted.
  SizeListColumns(m_list);
}

DialogTemplate HDAILYVALUE::Template() {
  DialogTemplate t;
  t.id = IDD_DAILY_VALUES;
  t.caption = "Daily Value Dialog";
  t.cx = 238;
  t.cy = 207;
  t.fontName = "MS Shell Dlg";
  t.controls.push_back(Control(-1, WC_STATIC, "Daily Values:", 7, 7, 80, 8, kChild));
  t.controls.push_back(Control(IDC_VALUES_LIST, WC_LISTVIEW, "", 7, 18, 224, 138,
                               kChild | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS));
  t.controls.push_back(Control(-1, WC_STATIC, "Default Calorie Level:", 7, 166, 80, 8, kChild));
  // An entry's position stands for its level and its text is not read back: 2000 is 2000 / 500 - 1
  // = index 3. The entries must therefore stay in ascending, equal steps.
  t.controls.push_back(Control(IDC_VALUES_LEVEL, WC_COMBOBOX, "", 90, 164, 60, 100, kDropList,
                               {"500", "1000", "1500", "2000", "2500", "3000", "3500", "4000", "4500", "5000"}));
  t.controls.push_back(Control(IDOK, WC_BUTTON, "&Return", 94, 187, 50, 14, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON));
  return t;
}
