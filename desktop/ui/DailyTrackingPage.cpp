/*
 * Runs the page of one tracking day: the day chosen, its weight and activity level, its diet and
 * exercise lists and the figures that follow from them. A move to another day goes through
 * ShowDay, which settles the weight, sees to the summary row, offers missed schedule days and then
 * renews and shows the day; OnInitDialog takes a similar path at opening. TrackingDay,
 * TrackingDayWeight and theDataManager's current user and plan are shared with the dialogs opened
 * from here. The order therefore matters: the weight comes before the schedules, and the row is
 * read again after each step that may have changed it.
 */
#include "desktop/ui/DailyTrackingPage.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/data/ProfileRules.h"
#include "desktop/data/ProgramFiles.h"
#include "desktop/data/ProgramState.h"
#include "desktop/data/RecordLists.h"
#include "desktop/data/ScheduleShape.h"
#include "desktop/ui/CurrentWeight.h"
#include "desktop/ui/DailySummary.h"
#include "desktop/ui/DailyValues.h"
#include "desktop/ui/DialogParts.h"
#include "desktop/ui/MainDlg.h"
#include "desktop/ui/DietTracking.h"
#include "desktop/ui/EditorFields.h"
#include "desktop/ui/ExerciseTracking.h"
#include "desktop/ui/TemplateParts.h"
#include "desktop/ui/Templates.h"
#include "desktop/ui/Tools.h"
#include "desktop/ui/TrackingRows.h"
#include "desktop/ui/UserRows.h"
#include "platform/mfc/Resource.h"

namespace {

constexpr int kWeightChars = 47;
// A typed weight closer than this to the day's (in kilograms) is no change.
constexpr float kWeightStep = 0.1f;
// The weight of a day whose weight is not known yet.
constexpr float kUnknownWeight = kUnknownDayWeight;

constexpr UINT kStrNoUser = 40154;
constexpr UINT kStrNoPlan = 40155;
constexpr UINT kStrDayOutsidePlan = 40156;
constexpr UINT kStrNoSummary = 40100;
constexpr UINT kStrActivationRows = 40159;
constexpr UINT kStrDaySummaryMissing = 40180;
constexpr UINT kStrSummaryNotSaved = 40178;
constexpr UINT kStrBeforePlan = 40221;
constexpr UINT kStrAfterPlan = 40220;
constexpr UINT kStrCreateSummary = 40181;
constexpr UINT kStrInvalidWeight = 40092;
constexpr UINT kStrSaveChanges = 40175;
constexpr UINT kStrChangeLevel = 40184;
constexpr UINT kStrQuestionCaption = 40010;

constexpr IconButtonEntry kButtons[] = {
    {IDC_DAY_LAST, 213, 40237},     {IDC_DAY_NEXT, 214, 40236},    {IDC_DAY_DIET, 218, 40233},
    {IDC_DAY_EXERCISE, 219, 40234}, {IDC_DAY_SUMMARY, 216, 40231}, {IDC_DAY_JOURNAL, 220, 40232},
    {IDC_DAY_VALUES, 249, 40235},   {IDC_DAY_TOOLS, 221, 40238},
};
// The place of the IDC_DAY_TOOLS entry in kButtons, the eighth. It has to move with that entry,
// because OnInitDialog uses it to give this button a hover colour of its own.
constexpr int kToolsButton = 7;
constexpr IconButtonLook kButtonLook{24, 0xC8D0DE, 0xC8D0D4};
constexpr COLORREF kToolsHover = 0xC8C8D4;

// The position is the level's number: OnCbnSelchangeActivityLevel stores the selected index as the
// level, so reordering would change the meaning of stored days.
constexpr const char* kActivityLevels[] = {"Sedentary", "Lightly Active ", "Moderately Active", "Very Active",
                                           "Extremely Active"};

constexpr ListColumn kDietColumns[] = {
    {"Name", 75},    {"MealType", 50}, {"Units", 50},    {"Amount", 30},   {"Cal(Cal)", 35},
    {"Fat(g)", 35},  {"S.Fat(g)", 35}, {"Prot(g)", 35},  {"Carb(g)", 35},  {"Fiber(g)", 40},
    {"Sugar(g)", 40}, {"Chole(mg)", 35}, {"Na(mg)", 40},
};
// Entry by entry the field under the heading at the same place in kDietColumns. The assertion
// below catches a difference in length but not in order.
constexpr DietField kDietFields[] = {
    DietField::kName,    DietField::kMealType,      DietField::kUnit,  DietField::kAmount,
    DietField::kCalories, DietField::kFat,          DietField::kSaturatedFat, DietField::kProtein,
    DietField::kCarbohydrates, DietField::kFiber,   DietField::kSugar, DietField::kCholesterol,
    DietField::kSodium,
};
static_assert(std::size(kDietColumns) == std::size(kDietFields));
constexpr ListColumn kExerColumns[] = {{"Name", 100}, {"Calories  Burnt", 100}, {"Time Spent(min) ", 100}};

// The weight box is cleared with the other figures although the user can type into it.
constexpr int kFigureBoxes[] = {IDC_DAY_GOAL, IDC_DAY_ACTUAL, IDC_DAY_BMR, IDC_DAY_WEIGHT, IDC_DAY_DIET_IN,
                                IDC_DAY_EXERCISE_OUT};
// The controls a refused day disables; the activity level, the lists and the tools stay usable.
constexpr int kDayControls[] = {IDC_DAY_USERS,    IDC_DAY_PLANS,  IDC_DAY_SUMMARY, IDC_DAY_JOURNAL,
                                IDC_DAY_DIET,     IDC_DAY_EXERCISE, IDC_DAY_VALUES, IDC_DAY_NEXT,
                                IDC_DAY_LAST,     IDC_DAY_WEIGHT, IDC_DAY_DATE};

// What the catch-up of the diet and of the exercise schedules does differently.
struct ScheduleKind {
  // Needs two %s, the schedule's name first and the date second; Question throws when one is
  // missing.
  const char* question;
  bool warnOfSeveralActivations;
  const datalayer::ScheduleShape& shape;
  bool (*readSchedule)(WORD scheduleId, std::string& name, WORD& frequency);
  // Applies the day; the items it left out are described into `skipped`.
  bool (*applyDay)(DWORD date, WORD dayNo, WORD scheduleId, std::vector<std::string>& skipped);
  // Moves the activation's last dealt-with day on, so that the next catch-up starts after it.
  bool (*recordDay)(WORD scheduleId, DWORD date, WORD dayNo);
};

// Fits a reader of one schedule type to the common signature of readSchedule. Because the reader
// is a template argument, each instance is a plain function whose address fits the table's
// pointer.
template <typename Schedule, bool (*Read)(WORD, Schedule&)>
bool ReadSchedule(WORD scheduleId, std::string& name, WORD& frequency) {
  Schedule schedule{};
  if (!Read(scheduleId, schedule)) return false;
  name = schedule.ScheduleName;
  frequency = schedule.Frequency;
  return true;
}

const ScheduleKind kDietSchedules{
    "There exist diet schedule named %s on %s,but it didn't be performed that day, do you want to perform it now?",
    false,
    datalayer::kDietScheduleShape,
    &ReadSchedule<DietScheduleRec, &datalayer::ReadDietSchedule>,
    [](DWORD date, WORD dayNo, WORD schedule, std::vector<std::string>& skipped) {
      // Receives the items with a negative amount, which are turned into readable lines such as
      // name, quantity and unit for the message CatchUp shows.
      std::vector<DietScheduleItemRec> negative;
      const bool applied =
          theDataManager.DailyDatabase.ApplyDietScheduleDay(date, dayNo, theDataManager.CurrentPlan, schedule, &negative);
      for (const DietScheduleItemRec& item : negative) {
        skipped.push_back(DisplayName(item.FoodName) + " " + NumberAsText(item.Quantity, 2) + " " + UnitName(item.Units));
      }
      return applied;
    },
    [](WORD schedule, DWORD date, WORD dayNo) {
      return theDataManager.UserDatabase.AdjustDietSchedule(theDataManager.CurrentPlan.ProgramID, schedule, date,
                                                            dayNo);
    },
};

const ScheduleKind kExerciseSchedules{
    "There exist exercise schedule named %s on %s,but it didn't be performed that day, do you want to perform it "
    "now?",
    true,
    datalayer::kExerciseScheduleShape,
    &ReadSchedule<ExerciseScheduleRec, &datalayer::ReadExerciseSchedule>,
    [](DWORD date, WORD dayNo, WORD schedule, std::vector<std::string>&) {
      // Needs TrackingDayWeight, which is why EnsureDaySummary runs before the catch-up. Nothing
      // is put into the skipped list, so the exercise catch-up shows no message about left-out
      // items.
      return theDataManager.DailyDatabase.ApplyExerciseScheduleDay(date, dayNo, theDataManager.CurrentPlan, schedule,
                                                                   TrackingDayWeight);
    },
    [](WORD schedule, DWORD date, WORD dayNo) {
      return theDataManager.UserDatabase.AdjustExerciseSchedule(theDataManager.CurrentPlan.ProgramID, schedule, date,
                                                                dayNo);
    },
};

std::string Question(const char* format, const std::string& name, DWORD date) {
  std::string text = format;
  // The second search starts from the beginning again and finds the date's place because the first
  // one has been filled by then.
  text.replace(text.find("%s"), 2, name);
  text.replace(text.find("%s"), 2, std::to_string(date));
  return text;
}

std::string SkippedText(const std::string& name, DWORD date, const std::vector<std::string>& skipped) {
  std::string text = "The diet schedule named " + name + " holds a negative amount, which was not logged into " +
                     std::to_string(date) + ":";
  for (const std::string& item : skipped) text += "\n" + item;
  return text;
}

// Offers each day after the activation's last one up to the tracking day, oldest first, and
// applies the accepted ones. A day is recorded as dealt with once applied or declined; a day that
// fails to apply ends the catch-up unrecorded.
void CatchUp(CWnd& wnd, const ScheduleKind& kind) {
  std::vector<datalayer::ScheduleActivation> activations;
  if (!kind.shape.readActivations(theDataManager.CurrentPlan.ProgramID, 0, activations)) {
    ShowDataLayerSentence(wnd);
    return;
  }
  if (activations.empty()) return;
  if (kind.warnOfSeveralActivations && activations.size() > 1) ShowErrorString(wnd, kStrActivationRows);
  // Only the first activation is caught up. Further ones get at most the warning above, and only
  // for exercise.
  const datalayer::ScheduleActivation& activation = activations.front();
  const WORD scheduleId = activation.ScheduleID;
  DWORD date = activation.LastExDate;
  WORD dayNo = activation.LastExDayNo;
  std::string name;
  WORD frequency = 0;
  if (!kind.readSchedule(scheduleId, name, frequency)) {
    ShowDataLayerSentence(wnd);
    return;
  }
  // A stored frequency of 0 would make the remainder below divide by zero; 1 repeats the same
  // schedule day.
  frequency = std::max<WORD>(frequency, 1);
  // An activation last dealt with on the tracking day or later asks nothing; one that is three
  // days behind asks three questions.
  while (date < TrackingDay) {
    DWORD next = date;
    // Without a next date the loop could not advance, so it ends here.
    if (!AddDays(next, 1)) return;
    // Day numbers run from 1 to frequency, not from 0. With a frequency of 7, day 6 gives 7 % 7 =
    // 0, which becomes 7, and day 7 gives 8 % 7 = 1, the start of a new round.
    WORD nextDayNo = static_cast<WORD>((dayNo + 1) % frequency);
    if (nextDayNo == 0) nextDayNo = frequency;
    const std::string question = Question(kind.question, name, next);
    std::vector<std::string> skipped;
    // Cancel makes the first half false, so applyDay is not called, yet the day still reaches
    // recordDay and is not offered again.
    if (wnd.MessageBox(question.c_str(), nullptr, MB_OKCANCEL | MB_ICONWARNING) == IDOK &&
        !kind.applyDay(next, nextDayNo, scheduleId, skipped)) {
      ShowDataLayerSentence(wnd);
      return;
    }
    if (!skipped.empty()) ShowErrorText(wnd, SkippedText(name, next, skipped).c_str());
    // Recording each day by itself keeps the days already dealt with when a later one fails: the
    // next catch-up resumes from the last recorded day.
    if (!kind.recordDay(scheduleId, next, nextDayNo)) {
      ShowDataLayerSentence(wnd);
      return;
    }
    date = next;
    dayNo = nextDayNo;
  }
}


}  // namespace

BEGIN_MESSAGE_MAP(HDailyTracking, CDialog)
  ON_BN_CLICKED(IDC_DAY_LAST, &HDailyTracking::OnBnClickedLastDay)
  ON_BN_CLICKED(IDC_DAY_NEXT, &HDailyTracking::OnBnClickedNextDay)
  ON_NOTIFY(DTN_CLOSEUP, IDC_DAY_DATE, &HDailyTracking::OnDtnCloseupDate)
  ON_NOTIFY(DTN_DATETIMECHANGE, IDC_DAY_DATE, &HDailyTracking::OnDtnDatetimechangeDate)
  ON_CBN_SELCHANGE(IDC_DAY_LEVEL, &HDailyTracking::OnCbnSelchangeActivityLevel)
  ON_EN_KILLFOCUS(IDC_DAY_WEIGHT, &HDailyTracking::OnEnKillfocusWeight)
  ON_BN_CLICKED(IDC_DAY_DIET, &HDailyTracking::OnDietTracking)
  ON_BN_CLICKED(IDC_DAY_EXERCISE, &HDailyTracking::OnExerciseTracking)
  ON_BN_CLICKED(IDC_DAY_SUMMARY, &HDailyTracking::OnDailySummary)
  ON_BN_CLICKED(IDC_DAY_JOURNAL, &HDailyTracking::OnDailyJournal)
  ON_BN_CLICKED(IDC_DAY_VALUES, &HDailyTracking::OnDailyValues)
  ON_BN_CLICKED(IDC_DAY_TOOLS, &HDailyTracking::OnTools)
END_MESSAGE_MAP()

HDailyTracking::HDailyTracking() : CPageFrameDlg(IDD_DAILY_TRACKING) {}

void HDailyTracking::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_DAY_USERS, m_users);
  DDX_Control(dx, IDC_DAY_PLANS, m_plans);
  DDX_Control(dx, IDC_DAY_LEVEL, m_level);
  DDX_Control(dx, IDC_DAY_DATE, m_date);
  DDX_Control(dx, IDC_DAY_DIET_LIST, m_dietList);
  DDX_Control(dx, IDC_DAY_EXERCISE_LIST, m_exerList);
}

BOOL HDailyTracking::PreTranslateMessage(MSG* msg) {
  // The tool tip only gets a look at the message; the base class still handles it.
  RelayToolTipMouse(m_toolTip, msg);
  return CDialog::PreTranslateMessage(msg);
}

// Checks in turn the user, the plan, the daily database, the plan's dates and the day's row. The
// first check that fails disables the day controls and ends the opening, so the steps below it can
// rely on those before.
BOOL HDailyTracking::OnInitDialog() {
  CPageFrameDlg::OnInitDialog();
  SetUpIconButtons(*this, m_toolTip, kButtons, m_buttons, kButtonLook);
  m_buttons[kToolsButton].SetHoverBkColor(kToolsHover, FALSE);
  m_level.ResetContent();
  m_users.ResetContent();
  m_plans.ResetContent();
  for (const char* level : kActivityLevels) m_level.AddString(level);
  InsertListColumns(m_dietList, kDietColumns);
  SizeListColumns(m_dietList);
  InsertListColumns(m_exerList, kExerColumns);
  SizeListColumns(m_exerList);
  for (int id : kFigureBoxes) SetDlgItemText(id, "0.00");

  // A daily database that does not open is said once; every read of the day would fail after it.
  const bool dailyOpen = OpenDailyDatabaseOf(*this, theDataManager.CurrentPlan.ProgramID);
  m_userAtOpening = theDataManager.CurrentUser;
  if (!ListUsersChoosing(*this, m_users, theDataManager.CurrentUser.UserID, m_user)) {
    ShowErrorString(*this, kStrNoUser);
    DisableDayControls();
    return FALSE;
  }
  if (!ListPlansChoosing(*this, m_plans, m_user.UserID, theDataManager.CurrentPlan.ProgramID, m_plan)) {
    ShowErrorString(*this, kStrNoPlan);
    DisableDayControls();
    return FALSE;
  }
  // Tested only here so that the user and plan boxes are filled even when the database did not
  // open.
  if (!dailyOpen) {
    PutDateInPicker(TrackingDay);
    DisableDayControls();
    return FALSE;
  }
  const ProgramRec& plan = theDataManager.CurrentPlan;
  // Both the first and the last day of the plan belong to it.
  if (TrackingDay > plan.EndDate || TrackingDay < plan.StartDate) {
    ShowErrorString(*this, kStrDayOutsidePlan);
    PutDateInPicker(plan.EndDate);
    DisableDayControls();
    return FALSE;
  }
  PutDateInPicker(TrackingDay);
  // Comes before the catch-ups because it sets the weight the exercise schedules are applied with.
  EnsureDaySummary();
  CatchUpDietSchedules();
  CatchUpExerciseSchedules();
  DailySummaryRec row;
  // Read after the weight question and the catch-ups, since these may have written the row. A
  // failed read has already shown its message, so only a missing row gets one here.
  const DayRow found = ReadDayRow(row);
  if (found != DayRow::kFound) {
    if (found == DayRow::kMissing) ShowErrorString(*this, kStrNoSummary);
    DisableDayControls();
    return FALSE;
  }
  SettleShownDay();
  ShowUnitLabel();
  return TRUE;
}

void HDailyTracking::PutDateInPicker(DWORD date) {
  const SYSTEMTIME t = SystemTimeOfDate(date);
  m_date.SetTime(&t);
}

void HDailyTracking::ShowUnitLabel() {
  SetDlgItemText(IDC_DAY_WEIGHT_UNIT, mfc::LoadResourceString(m_user.Units != 0 ? kStrKg : kStrLb).c_str());
}

void HDailyTracking::DisableDayControls() {
  // Neither OnInitDialog nor ShowDay enables these again. The weight box is among them, and
  // SettleTypedWeight leaves a disabled box alone.
  for (int id : kDayControls) GetDlgItem(id)->EnableWindow(FALSE);
}

void HDailyTracking::ClearSummaryRecord() {
  for (int id : kFigureBoxes) SetDlgItemText(id, "");
}

// Tells a failed read from a missing row. The failure is reported here, so callers stay silent on
// kFailed, and `row` counts only on kFound.
HDailyTracking::DayRow HDailyTracking::ReadDayRow(DailySummaryRec& row) {
  bool found = false;
  if (!TrackingDayService().FindDay(row, found)) {
    ShowDataLayerSentence(*this);
    return DayRow::kFailed;
  }
  return found ? DayRow::kFound : DayRow::kMissing;
}

void HDailyTracking::ShowUnlessDone(datalayer::DayResult result) {
  if (result != datalayer::DayResult::kDone) ShowDataLayerSentence(*this);
}

void HDailyTracking::EnsureDaySummary() {
  // Set first so that a failed read, or a day without a usable weight, does not keep the weight of
  // the day shown before.
  TrackingDayWeight = kUnknownWeight;
  DailySummaryRec row;
  const DayRow found = ReadDayRow(row);
  if (found == DayRow::kFailed) return;
  // A day estimated ahead has no weight of its own yet.
  if (found == DayRow::kFound && row.SumyActivityLevel != kEstimatedDay) {
    TrackingDayWeight = row.SumyCurrentWeight;
    // A day stored at 70 kg returns here with that weight. A missing row, an estimated day and a
    // row whose weight is unknown all go on to the question.
    if (row.SumyCurrentWeight != kUnknownWeight) return;
  }
  HINPUTCURWEI ask;
  // On OK the dialog has already put the answer into TrackingDayWeight; `typed` tells the service
  // whether there was an answer or the question was cancelled.
  const bool typed = ask.DoModal() == IDOK;
  // The question may have made another plan the current one.
  ShowUnlessDone(TrackingDayService().TakeAskedWeight(typed, TrackingDayWeight));
}

void HDailyTracking::CatchUpDietSchedules() { CatchUp(*this, kDietSchedules); }

void HDailyTracking::CatchUpExerciseSchedules() { CatchUp(*this, kExerciseSchedules); }

void HDailyTracking::FillDietList(const std::vector<DailyDietRec>& rows) {
  m_dietList.DeleteAllItems();
  // An empty list has no first item to select, and the columns keep the widths they had.
  if (rows.empty()) return;
  for (const DailyDietRec& row : rows) AppendDietItem(m_dietList, row, kDietFields);
  m_dietList.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  SizeListColumns(m_dietList);
}

void HDailyTracking::FillExerList(const std::vector<DailyExerRec>& rows) {
  m_exerList.DeleteAllItems();
  if (rows.empty()) return;
  for (const DailyExerRec& row : rows) {
    // Column 0 is the item's own text; the returned index is what the calls for the other two
    // columns need.
    const int item = m_exerList.InsertItem(m_exerList.GetItemCount(), DisplayName(row.ExerExerciseName).c_str());
    m_exerList.SetItemText(item, 1, NumberAsText(row.ExerCaloriesBurnt, 2).c_str());
    m_exerList.SetItemText(item, 2, NumberAsText(row.ExerTimeSpent, 2).c_str());
  }
  m_exerList.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  SizeListColumns(m_exerList);
}

void HDailyTracking::ShowAfterTracking(const AnsweredDay& answered) {
  // Declared outside the branch below because `day` may point to it until the end of the method.
  datalayer::TrackedDay read;
  const datalayer::TrackedDay* day = answered.Day();
  // The tracking dialog may hand over the day it has already read; only without one is the day
  // read here.
  if (!day) {
    if (!TrackingDayService().ReadDay(read)) {
      ShowDataLayerSentence(*this);
      return;
    }
    day = &read;
  }
  FillDietList(day->foods);
  FillExerList(day->exercises);
  if (day->weightUnknown) WeightNotKnown();
  ShowFigures(day->summary, day->goal);
}

void HDailyTracking::SettleShownDay() {
  datalayer::TrackedDay day;
  const datalayer::DayResult result = TrackingDayService().SettleDay(day);
  // The lists are filled before the result is looked at, so foods and exercises are shown even
  // when the summary could not be stored; the figures wait for ShowRenewed.
  FillDietList(day.foods);
  FillExerList(day.exercises);
  ShowRenewed(result, day);
}

void HDailyTracking::ShowRenewed(datalayer::DayResult result, const datalayer::TrackedDay& day) {
  if (day.weightUnknown) WeightNotKnown();
  // On failure the figures are left as they are, which after a move in ShowDay means empty, and
  // two messages appear: the data layer's reason and the summary not being saved.
  if (result != datalayer::DayResult::kDone) {
    ShowDataLayerSentence(*this);
    ShowErrorString(*this, kStrSummaryNotSaved);
    return;
  }
  ShowFigures(day.summary, day.goal);
}

void HDailyTracking::WeightNotKnown() {
  MessageBox("refDailySumy.CurrentWeight == 0 ,The BodyFatPercentage will Overload!", "Debug Information!", MB_OK);
  // The day's weight is then not known; the renewals that follow for the same day say so once.
  TrackingDayWeight = kUnknownWeight;
}

void HDailyTracking::ShowFigures(const DailySummaryRec& row, float goal) {
  SetNumberField(*this, IDC_DAY_WEIGHT, ShownWeight(row.SumyCurrentWeight), 2);
  SetNumberField(*this, IDC_DAY_BMR, row.SumyBMR, 2);
  SetNumberField(*this, IDC_DAY_GOAL, goal, 2);
  SetNumberField(*this, IDC_DAY_ACTUAL, row.SumyCalorieBalance, 2);
  SetNumberField(*this, IDC_DAY_DIET_IN, row.SumyCalories, 2);
  SetNumberField(*this, IDC_DAY_EXERCISE_OUT, row.SumyCaloriesBurnt, 2);
  // An estimated day carries a marker instead of a level, so nothing is selected; -1 clears the
  // box.
  m_level.SetCurSel(row.SumyActivityLevel == kEstimatedDay ? -1 : row.SumyActivityLevel);
}

// Shows another day of the plan, whether picked or reached with the next and last buttons; `move`
// only decides which refusal is shown. From the acceptance on, TrackingDay is the new day, also
// when a later step gives up.
void HDailyTracking::ShowDay(DWORD target, Move move) {
  const ProgramRec& plan = theDataManager.CurrentPlan;
  if (target < plan.StartDate || target > plan.EndDate) {
    // A picked date is refused with the text for the side of the plan it lies on; the buttons go
    // by their direction instead.
    UINT refusal = target < plan.StartDate ? kStrBeforePlan : kStrAfterPlan;
    if (move == Move::kNext) refusal = kStrAfterPlan;
    if (move == Move::kLast) refusal = kStrBeforePlan;
    ShowErrorString(*this, refusal);
    // The picker already holds the refused date by now, so it is put back to the day on the page.
    PutDateInPicker(TrackingDay);
    return;
  }
  // A refused day leaves the day shown whole; an accepted one empties the figures until its own
  // are known.
  ClearSummaryRecord();
  // Has to change before EnsureDaySummary, since the reads and the weight question that follow
  // take no date of their own.
  TrackingDay = target;
  EnsureDaySummary();
  DailySummaryRec row;
  DayRow found = ReadDayRow(row);
  if (found == DayRow::kFailed) return;
  if (found == DayRow::kMissing) {
    if (MessageBox(mfc::LoadResourceString(kStrCreateSummary).c_str(),
                   mfc::LoadResourceString(kStrQuestionCaption).c_str(), MB_OKCANCEL | MB_ICONQUESTION) != IDOK) {
      // Declining leaves the page on the new day with empty figures and its day controls disabled.
      DisableDayControls();
      return;
    }
    ShowUnlessDone(TrackingDayService().CreateDay());
  } else {
    ShowUnlessDone(TrackingDayService().GiveDefaultLevel());
  }
  CatchUpDietSchedules();
  CatchUpExerciseSchedules();
  // Read once more because creating the day, giving it a level and catching up may have changed
  // the row since the first read.
  if (ReadDayRow(row) != DayRow::kFound) return;
  // A day moved to is renewed at its weight as stored, a weight just asked for included.
  TrackingDayWeight = row.SumyCurrentWeight;
  SettleShownDay();
  ShowUnitLabel();
}

void HDailyTracking::OnDtnCloseupDate(NMHDR*, LRESULT* result) {
  *result = 0;
  SYSTEMTIME picked{};
  m_date.GetTime(&picked);
  // There is no comparison with TrackingDay here, so closing the calendar on the day already shown
  // runs ShowDay for it again.
  ShowDay(DateOf(picked), Move::kPicked);
}

void HDailyTracking::OnDtnDatetimechangeDate(NMHDR*, LRESULT* result) {
  *result = 0;
  // A day chosen in the calendar is shown at its close-up; a date typed or stepped is shown now,
  // so that the picker never holds a day other than the one on the page.
  if (m_date.GetDroppedState()) return;
  SYSTEMTIME picked{};
  m_date.GetTime(&picked);
  const DWORD target = DateOf(picked);
  // Repeated notifications for the day already on the page do nothing, which avoids asking its
  // questions twice.
  if (target != TrackingDay) ShowDay(target, Move::kPicked);
}

// The next and last day count from the day shown, whatever the picker holds.
void HDailyTracking::OnBnClickedNextDay() {
  // AddDays changes its argument, so it works on a copy: TrackingDay may not move before ShowDay
  // has accepted the day.
  DWORD target = TrackingDay;
  if (!AddDays(target, 1)) return;
  PutDateInPicker(target);
  ShowDay(target, Move::kNext);
}

void HDailyTracking::OnBnClickedLastDay() {
  DWORD target = TrackingDay;
  if (!AddDays(target, -1)) return;
  // The picker moves ahead of the page; when the day is refused, ShowDay sets it back.
  PutDateInPicker(target);
  ShowDay(target, Move::kLast);
}

// Settles a weight that was typed while the box may still have the focus, by running the same
// handler as leaving the box.
void HDailyTracking::SettleTypedWeight() {
  CWnd* box = GetDlgItem(IDC_DAY_WEIGHT);
  if (!box || !box->IsWindowEnabled()) return;
  // Compares text with text, as ShowFigures would write it, so a box nobody touched does not count
  // as typed because of rounding to two decimals.
  if (FieldText(*this, IDC_DAY_WEIGHT, kWeightChars) == NumberAsText(ShownWeight(TrackingDayWeight), 2)) return;
  OnEnKillfocusWeight();
}

void HDailyTracking::OnEnKillfocusWeight() {
  // The message boxes in SettleWeight take the focus from the edit box, which can send this
  // notification again; the flag keeps that from starting a second round of questions.
  if (m_settlingWeight) return;
  m_settlingWeight = true;
  SettleWeight();
  m_settlingWeight = false;
}

void HDailyTracking::SettleWeight() {
  // A weight that is not stored gives way to the day's, so that the box never shows a weight the
  // figures beside it are not of: one refused, declined, or too close to the day's to count.
  auto showDaysWeight = [this] { SetNumberField(*this, IDC_DAY_WEIGHT, ShownWeight(TrackingDayWeight), 2); };
  double typed = 0;
  // The number is typed in the shown unit, but the range is checked in kilograms, so it is
  // converted first. A field that is not a number fails before the conversion.
  if (!ReadNumberField(*this, IDC_DAY_WEIGHT, kWeightChars, typed, nullptr) || !IsPersonWeight(TypedWeightInKg(typed))) {
    ShowErrorString(*this, kStrInvalidWeight);
    showDaysWeight();
    return;
  }
  const float kg = TypedWeightInKg(typed);
  // With the day at 70 kg, a typed 70.05 is dropped and the box goes back to the day's weight,
  // while 70.2 goes on to the question.
  if (std::fabs(TrackingDayWeight - kg) < kWeightStep) {
    showDaysWeight();
    return;
  }
  if (!AskYesNo(*this, kStrSaveChanges)) {
    showDaysWeight();
    return;
  }
  DailySummaryRec row;
  const DayRow found = ReadDayRow(row);
  if (found == DayRow::kMissing) ShowErrorString(*this, kStrDaySummaryMissing);
  // The new weight needs an existing row. A failed read has shown its own message, so both cases
  // just restore the box.
  if (found != DayRow::kFound) {
    showDaysWeight();
    return;
  }
  // SetWeight below is given no weight, so TrackingDayWeight must hold the new one before the
  // service is called.
  TrackingDayWeight = kg;
  // A failure to record the last weight is reported but does not stop the day itself from being
  // stored.
  if (RecordLastWeight(kg) != KeyResult::kDone) ShowDataLayerSentence(*this);
  datalayer::TrackedDay day;
  ShowRenewed(TrackingDayService().SetWeight(day), day);
}

void HDailyTracking::OnCbnSelchangeActivityLevel() {
  const int level = m_level.GetCurSel();
  DailySummaryRec row;
  // Below 0 nothing is selected, and without a row there is no level to change.
  if (level < 0 || ReadDayRow(row) != DayRow::kFound) return;
  if (!AskYesNo(*this, kStrChangeLevel)) {
    // The box already shows the user's choice, so declining has to select the row's level again,
    // or nothing for an estimated day.
    m_level.SetCurSel(row.SumyActivityLevel == kEstimatedDay ? -1 : row.SumyActivityLevel);
    return;
  }
  // The choice becomes the plan's default as well as this day's level. The database comes first:
  // if it refuses, neither the plan in memory nor the day is changed.
  if (!theDataManager.UserDatabase.SetDefaultActiveLevel(theDataManager.CurrentPlan.ProgramID,
                                                         static_cast<WORD>(level))) {
    ShowDataLayerSentence(*this);
    return;
  }
  theDataManager.CurrentPlan.DefaultActiveLevel = static_cast<WORD>(level);
  m_level.SetCurSel(level);
  datalayer::TrackedDay day;
  ShowRenewed(TrackingDayService().SetActivityLevel(static_cast<WORD>(level), day), day);
}

void HDailyTracking::OnDietTracking() {
  HDIETTRACKINGDIETIN dialog;
  dialog.DoModal();
  // Runs whichever way the dialog was closed, so its result does not decide whether the page is
  // brought up to date.
  ShowAfterTracking(dialog.Answered());
}

void HDailyTracking::OnExerciseTracking() {
  HEXERTRACKIN dialog;
  dialog.DoModal();
  ShowAfterTracking(dialog.Answered());
}

void HDailyTracking::OnDailySummary() {
  HOPENdAILYSUMY dialog;
  // The summary dialog only reads, so the page has nothing to show again afterwards.
  dialog.DoModal();
}

void HDailyTracking::OnDailyJournal() {
  HOPENDAILYJOURNAL dialog;
  dialog.DoModal();
}

void HDailyTracking::OnDailyValues() {
  HDAILYVALUE dialog;
  dialog.DoModal();
}

void HDailyTracking::OnTools() {
  HTOOLS dialog;
  dialog.DoModal();
}

DialogTemplate HDailyTracking::Template() {
  DialogTemplate t = PageFrameTemplate(IDD_DAILY_TRACKING);
  constexpr DWORD kFigure = kEdit | ES_READONLY | ES_RIGHT;
  constexpr DWORD kIconButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
  constexpr DWORD kList = kChild | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS;
  // The user and plan boxes are wide enough for names as long as they are stored.
  t.controls.push_back(Control(-1, WC_STATIC, "User:", 6, 12, 22, 8, kChild));
  // Disabled from the start: this page shows the user and plan but offers no change of them.
  t.controls.push_back(Control(IDC_DAY_USERS, WC_COMBOBOX, "", 30, 10, 130, 80, kDropList | WS_DISABLED));
  t.controls.push_back(Control(-1, WC_STATIC, "Plan:", 164, 12, 22, 8, kChild));
  t.controls.push_back(Control(IDC_DAY_PLANS, WC_COMBOBOX, "", 188, 10, 130, 80, kDropList | WS_DISABLED));
  t.controls.push_back(Control(-1, WC_STATIC, "Date:", 322, 12, 22, 8, kChild));
  t.controls.push_back(Control(IDC_DAY_LAST, WC_BUTTON, "", 346, 4, 24, 22, kIconButton));
  t.controls.push_back(Control(IDC_DAY_DATE, WC_DATETIMEPICK, "", 372, 10, 72, 13, kChild | WS_TABSTOP));
  t.controls.push_back(Control(IDC_DAY_NEXT, WC_BUTTON, "", 446, 4, 24, 22, kIconButton));

  t.controls.push_back(Control(-1, WC_STATIC, "Activity Level:", 10, 36, 52, 8, kChild));
  t.controls.push_back(Control(IDC_DAY_LEVEL, WC_COMBOBOX, "", 64, 34, 90, 80, kDropList));
  t.controls.push_back(Control(-1, WC_STATIC, "Current Weight:", 170, 36, 56, 8, kChild));
  // The one box among the figures without ES_READONLY; leaving it starts SettleWeight.
  t.controls.push_back(Control(IDC_DAY_WEIGHT, WC_EDIT, "", 228, 34, 50, 12, kEdit | ES_RIGHT));
  t.controls.push_back(Control(IDC_DAY_WEIGHT_UNIT, WC_STATIC, "", 282, 36, 16, 8, kChild));

  struct Figure {
    int id;
    const char* label;
  };
  const Figure figures[] = {{IDC_DAY_BMR, "BMR (Cal):"},
                            {IDC_DAY_GOAL, "Goal (Cal):"},
                            {IDC_DAY_ACTUAL, "Actual (Cal):"},
                            {IDC_DAY_DIET_IN, "Diet In (Cal):"},
                            {IDC_DAY_EXERCISE_OUT, "Exercise Out (Cal):"}};
  // Five figures, 82 apart, start at 10, 92, 174, 256 and 338; each box is 70 wide, which leaves a
  // gap of 12.
  int x = 10;
  for (const Figure& f : figures) {
    t.controls.push_back(Control(-1, WC_STATIC, f.label, x, 54, 80, 8, kChild));
    t.controls.push_back(Control(f.id, WC_EDIT, "", x, 64, 70, 12, kFigure));
    x += 82;
  }

  t.controls.push_back(Control(-1, WC_STATIC, "Diet Tracking:", 10, 84, 80, 8, kChild));
  t.controls.push_back(Control(IDC_DAY_DIET_LIST, WC_LISTVIEW, "", 10, 94, 404, 96, kList));
  t.controls.push_back(Control(-1, WC_STATIC, "Exercise Tracking:", 10, 196, 80, 8, kChild));
  t.controls.push_back(Control(IDC_DAY_EXERCISE_LIST, WC_LISTVIEW, "", 10, 206, 404, 78, kList));

  // The column starts level with the diet list. Six buttons, 32 apart, put the last one at 254,
  // ending at 282, beside the bottom of the exercise list at 284.
  int y = 94;
  for (int id : {IDC_DAY_DIET, IDC_DAY_EXERCISE, IDC_DAY_SUMMARY, IDC_DAY_JOURNAL, IDC_DAY_VALUES, IDC_DAY_TOOLS}) {
    t.controls.push_back(Control(id, WC_BUTTON, "", 428, y, 34, 28, kIconButton));
    y += 32;
  }
  return t;
}
