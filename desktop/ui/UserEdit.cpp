/*
 * Enters or edits a user profile whose height is shown in feet and inches or in centimetres, while
 * the record holds centimetres. OnInitDialog fills the fields from theDataManager.CurrentUser,
 * OnSelchangeUnits rewrites the height when the unit changes, and OnOK checks the fields, builds a
 * new record and stores it. m_mode decides whether OnOK demands height and age, and whether a
 * switch to feet converts the typed or the stored height. The current user is replaced only after
 * the store succeeded, so each earlier return leaves it as it was.
 */
#include "desktop/ui/UserEdit.h"

#include <cmath>
#include <cstring>

#include "desktop/data/DataManager.h"
#include "desktop/data/RecordLists.h"
#include "desktop/data/ProfileRules.h"
#include "desktop/ui/DialogParts.h"
#include "desktop/ui/EditorFields.h"
#include "desktop/ui/PageFrame.h"
#include "desktop/ui/TemplateParts.h"
#include "platform/mfc/Resource.h"

namespace {

constexpr int kNumberChars = 29;
constexpr UINT kStrNameEmpty = 40428;
constexpr UINT kStrUserExists = 40427;
constexpr UINT kStrIncomplete = 40076;
constexpr UINT kStrInvalidAge = 40091;
constexpr UINT kStrInvalidHeight = 40093;
// The two gender names and the two unit names are neighbouring strings, the second read as the id
// plus one. They are added in that order, so a list index of 0 or 1 is also the value stored in
// Gender or Units.
constexpr UINT kStrFemale = 40163;
constexpr UINT kStrLbsInches = 40165;

}  // namespace

BEGIN_MESSAGE_MAP(HUSEREDIT, CDialog)
  ON_CBN_SELCHANGE(IDC_USER_UNITS, &HUSEREDIT::OnSelchangeUnits)
  ON_CBN_SELCHANGE(IDC_USER_GENDER, &HUSEREDIT::OnSelchangeGender)
END_MESSAGE_MAP()

void HUSEREDIT::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_USER_GENDER, m_gender);
  DDX_Control(dx, IDC_USER_UNITS, m_units);
  DDX_Control(dx, IDC_USER_AGE, m_age);
  DDX_Control(dx, IDC_USER_HEIGHT, m_height);
}

// Only the label and the visibility change here; the numbers in the fields are left to the
// callers.
void HUSEREDIT::ShowHeightUnit(int units) {
  SetDlgItemText(IDC_USER_HEIGHT_UNIT, mfc::LoadResourceString(kStrFoot + (units != 0 ? 1 : 0)).c_str());
  GetDlgItem(IDC_USER_HEIGHT_UNIT)->ShowWindow(SW_SHOW);
  const int feetAndInches = units == 0 ? SW_SHOW : SW_HIDE;
  GetDlgItem(IDC_USER_INCHES_LABEL)->ShowWindow(feetAndInches);
  GetDlgItem(IDC_USER_INCHES)->ShowWindow(feetAndInches);
}

BOOL HUSEREDIT::OnInitDialog() {
  // The base call comes first because it runs DoDataExchange, which attaches m_age, m_height and
  // the two combo boxes to their controls; the calls below need those windows.
  CDialog::OnInitDialog();
  MoveWindow(PageRect.left + 200, PageRect.top + 200, 300, 257);
  m_age.SetLimitText(4);
  m_height.SetLimitText(6);
  LimitNameField(*this, IDC_USER_NAME);

  const UserProfileRec& user = theDataManager.CurrentUser;
  m_units.AddString(mfc::LoadResourceString(kStrLbsInches).c_str());
  m_units.AddString(mfc::LoadResourceString(kStrLbsInches + 1).c_str());
  m_shownUnits = user.Units != 0 ? 1 : 0;
  m_units.SetCurSel(m_shownUnits);
  ShowHeightUnit(m_shownUnits);

  m_gender.AddString(mfc::LoadResourceString(kStrFemale).c_str());
  m_gender.AddString(mfc::LoadResourceString(kStrFemale + 1).c_str());
  m_gender.SetCurSel(0);

  // A new user starts with empty fields, but with the current user's unit system and the first
  // gender already chosen.
  if (m_mode == 1) {
    for (int id : {IDC_USER_NAME, IDC_USER_AGE, IDC_USER_HEIGHT, IDC_USER_INCHES}) SetDlgItemText(id, "");
    return TRUE;
  }
  m_gender.SetCurSel(user.Gender != 0 ? 1 : 0);
  SetDlgItemText(IDC_USER_NAME, user.UserName);
  SetNumberField(*this, IDC_USER_AGE, user.Age, 1);
  if (user.Units != 0) {
    SetNumberField(*this, IDC_USER_HEIGHT, user.Height, 1);
  } else {
    WORD feet = 0;
    float inches = 0;
    theDataManager.Calculator.CmToFeetInches(feet, inches, user.Height);
    SetNumberField(*this, IDC_USER_HEIGHT, feet, 0);
    SetNumberField(*this, IDC_USER_INCHES, inches, 2);
  }
  return TRUE;
}

void HUSEREDIT::OnSelchangeUnits() {
  const int k = m_units.GetCurSel();
  const bool heightEmpty = FieldText(*this, IDC_USER_HEIGHT, kNumberChars).empty();
  ShowHeightUnit(k);
  double cm = theDataManager.CurrentUser.Height;
  if (k != 0) {
    if (!heightEmpty) {
      if (m_mode == 1 && !ReadNumberField(*this, IDC_USER_HEIGHT, kNumberChars, cm, nullptr)) {
        ShowErrorString(*this, kStrInvalidHeight);
        return;
      }
      SetNumberField(*this, IDC_USER_HEIGHT, cm, 2);
    }
  } else {
    if (heightEmpty) {
      ShowErrorString(*this, kStrInvalidHeight);
      return;
    }
    // While a new user is entered the typed centimetres are that user's height, so they are what
    // the feet and inches show; an edit shows the stored height again.
    if (m_mode == 1 && !ReadNumberField(*this, IDC_USER_HEIGHT, kNumberChars, cm, nullptr)) {
      ShowErrorString(*this, kStrInvalidHeight);
      return;
    }
    WORD feet = 0;
    float inches = 0;
    theDataManager.Calculator.CmToFeetInches(feet, inches, static_cast<float>(cm));
    SetNumberField(*this, IDC_USER_HEIGHT, feet, 0);
    SetNumberField(*this, IDC_USER_INCHES, inches, 2);
    m_units.SetCurSel(0);
  }
  m_shownUnits = k;
}

// In an edit an empty height is read as zero and left to CheckHeight; for a new user nothing
// stands in for it. Empty inches count as zero in both modes, so 5 feet without inches is a
// complete height, while 5.5 feet is refused because its floor is 5.
bool HUSEREDIT::ReadHeight(int units, bool insert, float& height) {
  const double zero = 0;
  const double* empty = insert ? nullptr : &zero;
  double value = 0;
  if (units != 0) {
    if (!ReadNumberField(*this, IDC_USER_HEIGHT, kNumberChars, value, empty)) {
      ShowErrorString(*this, kStrInvalidHeight);
      return false;
    }
    height = static_cast<float>(value);
    return CheckHeight(height);
  }
  double feet = 0;
  double inches = 0;
  // The feet are whole and the inches carry any fraction, which the stored height keeps: a fraction
  // of a foot is refused rather than dropped.
  if (!ReadNumberField(*this, IDC_USER_HEIGHT, kNumberChars, feet, empty) ||
      !ReadNumberField(*this, IDC_USER_INCHES, kNumberChars, inches, &zero) || feet != std::floor(feet)) {
    ShowErrorString(*this, kStrInvalidHeight);
    return false;
  }
  float cm = 0;
  theDataManager.Calculator.FeetInchesToCm(cm, static_cast<WORD>(static_cast<long>(feet)), static_cast<float>(inches));
  height = cm;
  return CheckHeight(height);
}

// Both unit systems end here, after any conversion, so the limits apply to centimetres whichever
// way the height was typed.
bool HUSEREDIT::CheckHeight(float height) {
  if (IsPersonHeight(height)) return true;
  ShowErrorString(*this, kStrInvalidHeight);
  return false;
}

// Checks run from the name to the height, and the first failure shows its message and returns with
// the dialog still open, since only the EndDialog at the end closes it. The base OnOK would close
// it regardless, so it is not called.
void HUSEREDIT::OnOK() {
  const bool insert = m_mode == 1;
  std::string name;
  if (!ReadTypedText(*this, IDC_USER_NAME, kNameColumnChars, name)) return;
  if (!IsPersonName(name.c_str())) {
    ShowErrorString(*this, kStrNameEmpty);
    return;
  }
  if (insert) {
    // A lookup that fails is no answer: storing then could make a second user of the same name.
    bool taken = false;
    if (!datalayer::UserNameTaken(name.c_str(), taken)) {
      ShowDataLayerSentence(*this);
      return;
    }
    if (taken) {
      ShowErrorString(*this, kStrUserExists);
      return;
    }
  }
  const int units = m_units.GetCurSel();
  const int gender = m_gender.GetCurSel();
  const bool heightAndAgeGiven = !FieldText(*this, IDC_USER_HEIGHT, kNumberChars).empty() &&
                                 !FieldText(*this, IDC_USER_AGE, kNumberChars).empty();
  // GetCurSel answers -1 when nothing is chosen, which must not reach the casts to BYTE and WORD
  // below.
  if (units < 0 || gender < 0 || (insert && !heightAndAgeGiven)) {
    ShowErrorString(*this, kStrIncomplete);
    return;
  }
  const double zero = 0;
  double age = 0;
  if (!ReadNumberField(*this, IDC_USER_AGE, kNumberChars, age, insert ? nullptr : &zero) || !IsPersonAge(age)) {
    ShowErrorString(*this, kStrInvalidAge);
    return;
  }
  UserProfileRec user{};
  user.Age = static_cast<float>(age);
  user.Gender = static_cast<BYTE>(gender);
  user.Units = static_cast<WORD>(units);
  CopyText(user.UserName, name);
  if (!ReadHeight(units, insert, user.Height)) return;

  bool stored = false;
  if (insert) {
    stored = theDataManager.UserDatabase.InsertUserProfile(&user);
  } else {
    // The fields hold no id, so it is taken from the current user to make the update address that
    // user's row.
    user.UserID = theDataManager.CurrentUser.UserID;
    stored = theDataManager.UserDatabase.UpdateUserProfile(&user);
  }
  if (!stored) {
    ShowDataLayerSentence(*this);
    return;
  }
  theDataManager.CurrentUser = user;
  EndDialog(IDOK);
}

// Positions are in dialog units. The ids must be those that DoDataExchange and the field calls
// use, while -1 marks labels no code addresses. A combo box's height includes its opened list,
// hence 40 beside edit fields of 12.
DialogTemplate HUSEREDIT::Template() {
  DialogTemplate t;
  t.id = IDD_USER_EDIT;
  t.caption = "Insert & Edit User Information";
  t.cx = 197;
  t.cy = 158;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  t.controls.push_back(Control(-1, WC_STATIC, "User Name:", 10, 12, 50, 8, kChild));
  t.controls.push_back(Control(IDC_USER_NAME, WC_EDIT, "", 65, 10, 120, 12, kEdit));
  t.controls.push_back(Control(-1, WC_STATIC, "Age:", 10, 32, 50, 8, kChild));
  t.controls.push_back(Control(IDC_USER_AGE, WC_EDIT, "", 65, 30, 40, 12, kEdit | ES_RIGHT));
  t.controls.push_back(Control(-1, WC_STATIC, "Gender:", 10, 52, 50, 8, kChild));
  t.controls.push_back(Control(IDC_USER_GENDER, WC_COMBOBOX, "", 65, 50, 80, 40, kDropList));
  t.controls.push_back(Control(-1, WC_STATIC, "Unit:", 10, 72, 50, 8, kChild));
  t.controls.push_back(Control(IDC_USER_UNITS, WC_COMBOBOX, "", 65, 70, 80, 40, kDropList));
  t.controls.push_back(Control(-1, WC_STATIC, "Height:", 10, 92, 50, 8, kChild));
  t.controls.push_back(Control(IDC_USER_HEIGHT, WC_EDIT, "", 65, 90, 40, 12, kEdit | ES_RIGHT));
  t.controls.push_back(Control(IDC_USER_HEIGHT_UNIT, WC_STATIC, "", 108, 92, 25, 8, kChild));
  t.controls.push_back(Control(IDC_USER_INCHES, WC_EDIT, "", 135, 90, 30, 12, kEdit | ES_RIGHT));
  t.controls.push_back(Control(IDC_USER_INCHES_LABEL, WC_STATIC, "Inches", 168, 92, 25, 8, kChild));
  AddOkCancel(t, 130);
  return t;
}
