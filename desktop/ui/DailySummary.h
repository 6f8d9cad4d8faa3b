// The daily summary dialog (every value of a day's summary row of the current plan, read only,
// with a date picker to look at other days) and the daily journal dialog (a day's journal text,
// stored into its summary row on OK, which creates the row when the day has none).
//
// The journal box limits what the user types; a longer journal written elsewhere is shown whole
// and stored whole unless the user changes it. A journal that cannot be stored keeps the dialog
// open with the data layer's sentence, so the text is not lost.
#pragma once

#include <string>

#include "platform/mfc/Controls.h"
#include "platform/mfc/Dialog.h"

inline constexpr UINT IDD_DAILY_SUMMARY = 192;
inline constexpr UINT IDD_DAILY_JOURNAL = 191;

inline constexpr int IDC_SUMY_DATE = 1052;
inline constexpr int IDC_SUMY_ACTIVITY = 1016;
inline constexpr int IDC_SUMY_WEIGHT = 1021;
inline constexpr int IDC_SUMY_WEIGHT_UNIT = 1195;
inline constexpr int IDC_SUMY_CALORIES = 1032;
inline constexpr int IDC_SUMY_BURNT = 1030;
inline constexpr int IDC_SUMY_BMR = 1031;
inline constexpr int IDC_SUMY_BALANCE = 1033;
inline constexpr int IDC_SUMY_BUDGET = 1034;
inline constexpr int IDC_SUMY_PRESSURE_HIGH = 1131;
inline constexpr int IDC_SUMY_PRESSURE_LOW = 1036;
inline constexpr int IDC_SUMY_WAIST = 1029;
inline constexpr int IDC_SUMY_WAIST_UNIT = 1186;
inline constexpr int IDC_SUMY_WRIST = 1037;
inline constexpr int IDC_SUMY_WRIST_UNIT = 1187;
inline constexpr int IDC_SUMY_HIP = 1038;
inline constexpr int IDC_SUMY_HIP_UNIT = 1189;
inline constexpr int IDC_SUMY_FOREARM = 1157;
inline constexpr int IDC_SUMY_FOREARM_UNIT = 1188;
inline constexpr int IDC_SUMY_WATER = 1130;
inline constexpr int IDC_SUMY_BODY_FAT = 1114;
inline constexpr int IDC_SUMY_JOURNAL = 1028;

inline constexpr int IDC_JOURNAL_DATE = 1068;
inline constexpr int IDC_JOURNAL_TEXT = 1028;
// How many characters the user may type into the journal box.
inline constexpr int kJournalTypingLimit = 256;

class HOPENdAILYSUMY : public CDialog {
 public:
  HOPENdAILYSUMY() : CDialog(IDD_DAILY_SUMMARY, nullptr) {}
  static DialogTemplate Template();

  BOOL OnInitDialog() override;

 protected:
  afx_msg void OnDatetimechange(NMHDR* header, LRESULT* result);
  void DoDataExchange(CDataExchange* dx) override;

 private:
  void ShowDay(DWORD date);
  void ShowNoRow();

  CDateTimeCtrl m_date;
  CComboBox m_activity;

  DECLARE_MESSAGE_MAP()
};

class HOPENDAILYJOURNAL : public CDialog {
 public:
  HOPENDAILYJOURNAL() : CDialog(IDD_DAILY_JOURNAL, nullptr) {}
  static DialogTemplate Template();

  BOOL OnInitDialog() override;
  void OnOK() override;

 protected:
  afx_msg void OnDatetimechange(NMHDR* header, LRESULT* result);
  void DoDataExchange(CDataExchange* dx) override;

 private:
  void ShowJournal(DWORD date);

  CDateTimeCtrl m_date;
  CEdit m_text;
  DWORD m_chosenDate = 0;
  // The journal as stored, and the box's text right after it was shown: while the box still
  // holds that text, OK stores the journal exactly as it was read.
  std::string m_storedJournal;
  std::string m_shownText;

  DECLARE_MESSAGE_MAP()
};
