// The daily tracking page: one day of the current plan, the tracking day, with its weight and
// activity level, its five figures (goal, balance, eaten, burnt, BMR) and its food and exercise
// rows, and the doors to the day's dialogs. Whenever it shows a day it makes sure the day has a
// summary row and a weight and offers the days of the plan's active schedules that were not
// applied yet; the day service then settles the day (DayService::SettleDay) and the page shows the
// rows and figures it answers. A weight or activity level changed on the page goes through the day
// service alike. After a tracking dialog it shows the day the dialog's last change answered, which
// the day service stored. The page adds up and renews nothing itself.
//
// A schedule day is recorded as dealt with once it was applied or declined; a day whose applying
// fails stays unrecorded, so that it is offered again at the next showing.
//
// The page is a modeless child of the main window, owned through the page slots. A refused
// opening (no user, no plan, a day outside the plan, no summary row) leaves the day's controls
// disabled until the page is opened again.
#pragma once

#include <vector>

#include "desktop/data/DailyDB.h"
#include "desktop/data/DayService.h"
#include "desktop/data/UserDB.h"
#include "desktop/ui/IconButton.h"
#include "desktop/ui/Pages.h"
#include "desktop/ui/TrackingRows.h"
#include "platform/mfc/Controls.h"

inline constexpr int IDC_DAY_USERS = 1022;
inline constexpr int IDC_DAY_PLANS = 1016;
inline constexpr int IDC_DAY_DATE = 1052;
inline constexpr int IDC_DAY_LAST = 1092;
inline constexpr int IDC_DAY_NEXT = 1128;
inline constexpr int IDC_DAY_LEVEL = 1017;
inline constexpr int IDC_DAY_BMR = 1122;
inline constexpr int IDC_DAY_GOAL = 1118;
inline constexpr int IDC_DAY_ACTUAL = 1119;
inline constexpr int IDC_DAY_DIET_IN = 1120;
inline constexpr int IDC_DAY_EXERCISE_OUT = 1121;
inline constexpr int IDC_DAY_WEIGHT = 1028;
inline constexpr int IDC_DAY_WEIGHT_UNIT = 1149;
inline constexpr int IDC_DAY_DIET_LIST = 1077;
inline constexpr int IDC_DAY_EXERCISE_LIST = 1067;
inline constexpr int IDC_DAY_DIET = 1091;
inline constexpr int IDC_DAY_EXERCISE = 1123;
inline constexpr int IDC_DAY_SUMMARY = 1125;
inline constexpr int IDC_DAY_JOURNAL = 1126;
inline constexpr int IDC_DAY_VALUES = 1127;
inline constexpr int IDC_DAY_TOOLS = 1093;

class HDailyTracking : public CPageFrameDlg {
 public:
  HDailyTracking();
  static DialogTemplate Template();

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  // A weight typed into the weight box and not yet dealt with is saved after the question, or
  // refused, as leaving the box does; the box then shows the day's weight. Nothing happens while
  // the box shows the day's weight or takes no input.
  void SettleTypedWeight();

 protected:
  afx_msg void OnBnClickedLastDay();
  afx_msg void OnBnClickedNextDay();
  afx_msg void OnDtnCloseupDate(NMHDR* header, LRESULT* result);
  afx_msg void OnDtnDatetimechangeDate(NMHDR* header, LRESULT* result);
  afx_msg void OnCbnSelchangeActivityLevel();
  afx_msg void OnEnKillfocusWeight();
  void SettleWeight();
  afx_msg void OnDietTracking();
  afx_msg void OnExerciseTracking();
  afx_msg void OnDailySummary();
  afx_msg void OnDailyJournal();
  afx_msg void OnDailyValues();
  afx_msg void OnTools();
  void DoDataExchange(CDataExchange* dx) override;

 private:
  enum class DayRow { kFound, kMissing, kFailed };
  enum class Move { kPicked, kNext, kLast };

  // The tracking day's summary row of the current plan; a failed read shows the data layer's
  // sentence and is never taken for a missing row.
  DayRow ReadDayRow(DailySummaryRec& row);
  // The data layer's sentence of a day service operation that failed.
  void ShowUnlessDone(datalayer::DayResult result);
  // Makes sure the day has a summary row and a known weight, asking a person for the weight of a
  // day that has none; the day service makes or prepares the row.
  void EnsureDaySummary();
  void CatchUpDietSchedules();
  void CatchUpExerciseSchedules();
  void FillDietList(const std::vector<DailyDietRec>& rows);
  void FillExerList(const std::vector<DailyExerRec>& rows);
  // The day a tracking dialog answered, or the day as stored when it answered none; nothing is
  // written.
  void ShowAfterTracking(const AnsweredDay& answered);
  // The weight, the activity level and the five figures of the row.
  void ShowFigures(const DailySummaryRec& row, float goal);
  // The day's weight was found 0 and is taken as not known.
  void WeightNotKnown();
  // Has the day service settle the day shown (its sums recounted from its rows, its weight and
  // figures renewed, stored once) and shows its rows and figures.
  void SettleShownDay();
  // The figures of a day the day service renewed; a day it could not store is said, and the
  // figures stay as they were.
  void ShowRenewed(datalayer::DayResult result, const datalayer::TrackedDay& day);
  void DisableDayControls();
  // Empties the six figure boxes.
  void ClearSummaryRecord();
  void ShowDay(DWORD target, Move move);
  void ShowUnitLabel();
  void PutDateInPicker(DWORD date);

  CComboBox m_users;
  CComboBox m_plans;
  CComboBox m_level;
  CDateTimeCtrl m_date;
  CListCtrl m_dietList;
  CListCtrl m_exerList;
  CToolTipCtrl m_toolTip;
  CIconButton m_buttons[8];
  UserProfileRec m_userAtOpening{};
  UserProfileRec m_user{};
  ProgramRec m_plan{};
  // The weight typed is being dealt with (its question or refusal is open): a second leaving of
  // the box meanwhile, such as Quit's, waits for that answer instead of asking again.
  bool m_settlingWeight = false;

  DECLARE_MESSAGE_MAP()
};
