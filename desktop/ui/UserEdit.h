// The user editor: the modal dialog in which a user profile is entered (mode 1) or the current
// user's profile is changed (mode 0), as its opener says when it makes it. It stores through the
// user database and makes the stored profile the current user of theDataManager.
//
// It ends with IDOK only after the profile was stored; a refused store keeps it open with the data
// layer's sentence, so an opener never goes on with a user that does not exist. Cancel changes
// nothing.
#pragma once

#include "platform/mfc/Controls.h"
#include "platform/mfc/Dialog.h"

inline constexpr UINT IDD_USER_EDIT = 181;
inline constexpr int IDC_USER_NAME = 1021;
inline constexpr int IDC_USER_AGE = 1029;
inline constexpr int IDC_USER_GENDER = 1016;
inline constexpr int IDC_USER_UNITS = 1017;
inline constexpr int IDC_USER_HEIGHT = 1030;
inline constexpr int IDC_USER_HEIGHT_UNIT = 1138;
inline constexpr int IDC_USER_INCHES = 1140;
inline constexpr int IDC_USER_INCHES_LABEL = 1139;

class HUSEREDIT : public CDialog {
 public:
  // Mode 1: a new user; 0: the current user edited.
  explicit HUSEREDIT(int mode) : CDialog(IDD_USER_EDIT, nullptr), m_mode(mode) {}
  static DialogTemplate Template();

  BOOL OnInitDialog() override;
  void OnOK() override;

 protected:
  afx_msg void OnSelchangeUnits();
  afx_msg void OnSelchangeGender() {}
  void DoDataExchange(CDataExchange* dx) override;

 private:
  int m_mode;
  // Shows the height fields of a unit system: 0 feet and inches, otherwise centimetres.
  void ShowHeightUnit(int units);
  // The height of the fields in centimetres; false after the message when a field is no number
  // or the height is none a person has.
  bool ReadHeight(int units, bool insert, float& height);
  // False after the message when the height is none a person has.
  bool CheckHeight(float height);

  CComboBox m_gender;
  CComboBox m_units;
  CEdit m_age;
  CEdit m_height;
  int m_shownUnits = 0;

  DECLARE_MESSAGE_MAP()
};
