// The plan editor: the modal dialog in which a plan of the current user is created (mode 1)
// or the current plan is changed (mode 0), showing the body mass index of both weights as
// they are typed. A new plan gets its own daily database, emptied and filled with one summary row
// per day; the stored plan becomes the current plan of theDataManager.
//
// It ends with IDOK only once the plan is stored; a refused store keeps it open with the data
// layer's sentence. A new plan whose daily database cannot be opened is removed again and the
// daily database that was open before is reopened, so the program never runs without one.
#pragma once

#include "desktop/data/UserDB.h"
#include "platform/mfc/Controls.h"
#include "platform/mfc/Dialog.h"

inline constexpr UINT IDD_PLAN_EDIT = 182;
inline constexpr int IDC_PLAN_NAME = 1028;
inline constexpr int IDC_PLAN_START_WEIGHT = 1021;
inline constexpr int IDC_PLAN_START_BMI = 1030;
inline constexpr int IDC_PLAN_TARGET_WEIGHT = 1029;
inline constexpr int IDC_PLAN_TARGET_BMI = 1031;
inline constexpr int IDC_PLAN_START_DATE = 1052;
inline constexpr int IDC_PLAN_END_DATE = 1053;
inline constexpr int IDC_PLAN_START_UNIT = 1179;
inline constexpr int IDC_PLAN_TARGET_UNIT = 1180;

class HUSEREDITPORGRAM : public CDialog {
 public:
  // Mode 1: a new plan of the current user; 0: the current plan edited.
  explicit HUSEREDITPORGRAM(int mode) : CDialog(IDD_PLAN_EDIT, nullptr), m_mode(mode) {}
  static DialogTemplate Template();

  BOOL OnInitDialog() override;
  void OnOK() override;

 protected:
  afx_msg void OnKillfocusStartWeight();
  afx_msg void OnKillfocusTargetWeight();
  afx_msg void OnCloseupStartDate(NMHDR* header, LRESULT* result);
  afx_msg void OnCloseupEndDate(NMHDR* header, LRESULT* result);
  void DoDataExchange(CDataExchange* dx) override;

 private:
  int m_mode;
  void ShowBmi(int weightId, int bmiId, UINT invalidStringId);
  // Says that the weight field's text is refused, then gives the field the focus again with its
  // text selected, so that a person corrects it before going on. A weight field losing the focus
  // while a refusal is being said (to its box) is that same refusal and says nothing more.
  void RefuseWeight(int weightId, UINT stringId);
  void RefuseDateBeforeToday(CDateTimeCtrl& picker);

  CDateTimeCtrl m_startDate;
  CDateTimeCtrl m_endDate;
  ProgramRec m_plan{};
  ProgramRec m_original{};
  bool m_refusingWeight = false;

  DECLARE_MESSAGE_MAP()
};
