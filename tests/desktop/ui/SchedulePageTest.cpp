// The rules both schedules pages hold, run for each kind from one table: without a plan no
// schedule shows active (another plan's activation included); an activation that cannot be read
// is never offered as an inactive one; a schedule stored with id 0 is never deleted (the tables
// would take 0 for every schedule); a delete that fails keeps the whole schedule.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/data/ProgramFiles.h"
#include "desktop/data/ScheduleShape.h"
#include "desktop/ui/DietSchedulePage.h"
#include "desktop/ui/ExerciseSchedulePage.h"
#include "desktop/ui/PageFrame.h"
#include "desktop/ui/SharedState.h"
#include "desktop/ui/Templates.h"
#include "engine/NoxClasses.h"
#include "engine/NoxStatements.h"
#include "tests/desktop/ui/ShellFixture.h"

namespace tv::test {
namespace {

using mfc::test::DialogRobot;

constexpr DWORD kMonday = 20260511;

struct Kind {
  const char* name;
  int button;
  PageKind page;
  const datalayer::ScheduleShape* shape;
  const char* scheduleTable;
  const char* itemTable;
  const char* itemDeleteFailure;
  const char* askActivate;
  const char* selectFirst;
};

const Kind kKinds[] = {
    {"diet", IDC_BTN_DIET_SCHEDULE, PageKind::kDietSchedule, &datalayer::kDietScheduleShape, "DietSchedule",
     "DietScheduleItem", "Delete diet schedule failure! Please try again!", "Do you want to activate selected Diet Schedule?", "Please select one Diet Schedule first."},
    {"exercise", IDC_BTN_EXERCISE_SCHEDULE, PageKind::kExerciseSchedule, &datalayer::kExerciseScheduleShape,
     "ExerciseSchedule", "ExerciseScheduleItem", "Delete exercise schedule item failure!", "Do you want to activate selected Exercise Schedule?",
     "Please select one Exercise Schedule first."},
};

bool Checked(DialogRobot& r, int id) { return static_cast<CButton*>(r.Item(id))->GetCheck() == BST_CHECKED; }
bool Enabled(DialogRobot& r, int id) { return r.Item(id)->IsWindowEnabled() != FALSE; }

class SchedulePageTest : public ShellTest, public ::testing::WithParamInterface<Kind> {
 protected:
  SchedulePageTest() {
    RegisterShellTemplates();
    CreateProductKey();
    SetDword("ModifyDate", 20260514);  // no backup due, so quitting asks nothing
    SeedUserAndPlan();
    CNoxRecordset plans;
    EXPECT_TRUE(theDataManager.UserDatabase.SelectProgram(plans, 0));
    EXPECT_TRUE(theDataManager.UserDatabase.RsToVar(plans, &plan_));
    PageRect = CRect(0, 0, 714, 470);
    ResetSharedState();
  }

  const Kind& kind() const { return GetParam(); }

  WORD AddSchedule(const char* name, BYTE weekly, WORD frequency) {
    datalayer::ScheduleRecord rec{0, "", weekly, frequency};
    std::snprintf(rec.ScheduleName, sizeof rec.ScheduleName, "%s", name);
    EXPECT_TRUE(kind().shape->insertSchedule(rec)) << theDataManager.ErrorText;
    return rec.ScheduleID;
  }

  std::vector<std::string> ScheduleNames() {
    std::vector<datalayer::ScheduleRecord> schedules;
    EXPECT_TRUE(kind().shape->readSchedules(schedules)) << theDataManager.ErrorText;
    std::vector<std::string> names;
    for (const auto& s : schedules) names.push_back(s.ScheduleName);
    return names;
  }

  // A weekly schedule "Week", active in the plan from kMonday.
  void AddActiveWeek() {
    const WORD week = AddSchedule("Week", 1, 7);
    datalayer::ScheduleActivation row{};
    ASSERT_TRUE(datalayer::MakeScheduleActivation(plan_.ProgramID, {week, "Week", 1, 7}, kMonday,
                                                  SundayNumber::kZero, &row));
    ASSERT_TRUE(kind().shape->activate(row)) << theDataManager.ErrorText;
  }

  std::size_t ActivationCount(WORD plan) {
    std::vector<datalayer::ScheduleActivation> rows;
    EXPECT_TRUE(kind().shape->readActivations(plan, 0, rows)) << theDataManager.ErrorText;
    return rows.size();
  }

  void OnPage(const std::function<void(DialogRobot& page)>& body) { OnPageOf(kind().button, kind().page, body); }

  ProgramRec plan_{};
};

TEST_P(SchedulePageTest, WithoutAPlanNoScheduleShowsActiveAndNoneCanBeStarted) {
  ASSERT_NO_FATAL_FAILURE(AddActiveWeek());
  OnPage([&](DialogRobot& page) {
    EXPECT_TRUE(Checked(page, IDC_SCHED_ACTIVE));
    theDataManager.CurrentPlan = ProgramRec{};
    page.ChooseComboText(IDC_SCHED_NAME, "Week");
    // The plan's row belongs to another plan than none.
    EXPECT_FALSE(Checked(page, IDC_SCHED_ACTIVE));
    EXPECT_TRUE(Enabled(page, IDC_SCHED_START));
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
  });
  EXPECT_EQ(ActivationCount(plan_.ProgramID), 1u);
}

TEST_P(SchedulePageTest, AnActivationThatCannotBeReadIsNotOfferedForStarting) {
  AddSchedule("Week", 1, 7);
  OnPage([&](DialogRobot& page) {
    EXPECT_FALSE(Checked(page, IDC_SCHED_ACTIVE));
    theDataManager.UserDatabase.CloseDatabase();
    driver_.AnswerMessageBoxes({IDYES});
    page.PickDate(IDC_SCHED_START, SystemTimeOfDate(kMonday));
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0], kind().askActivate);
    EXPECT_FALSE(Checked(page, IDC_SCHED_ACTIVE));
  });
  ASSERT_EQ(theDataManager.OpenDatabases(), NOX_OK) << theDataManager.ErrorText;
  EXPECT_EQ(ActivationCount(plan_.ProgramID), 0u);
}

TEST_P(SchedulePageTest, AScheduleStoredWithIdZeroIsNeverDeleted) {
  AddSchedule("Kept", 0, 5);
  const std::string insert = std::string("INSERT INTO ") + kind().scheduleTable + " VALUES(0,'ZERO',0,3)";
  ASSERT_EQ(CNoxTable(theDataManager.UserDatabase.Database.GetHandle()).ExecuteInsert(insert.c_str()), NOX_OK);
  const std::vector<std::string> stored = ScheduleNames();
  ASSERT_EQ(stored.size(), 2u);
  OnPage([&](DialogRobot& page) {
    page.ChooseComboText(IDC_SCHED_NAME, "ZERO");
    driver_.AnswerMessageBoxes({IDYES});
    page.Click(GetParam().page == PageKind::kDietSchedule ? IDC_DIETSCHED_DELETE : IDC_EXSCHED_DELETE);
    EXPECT_EQ(Boxes(), std::vector<std::string>{kind().selectFirst});
  });
  ASSERT_EQ(theDataManager.OpenDatabases(), NOX_OK) << theDataManager.ErrorText;
  EXPECT_EQ(ScheduleNames(), stored);
  EXPECT_FALSE(datalayer::DeleteSchedule(*kind().shape, 0));
  EXPECT_EQ(ScheduleNames(), stored);
}

// The last of the delete's statements meets a damaged items table: the schedule stays, active,
// and the box names the file.
TEST_P(SchedulePageTest, ADeleteThatFailsOnTheItemsKeepsTheScheduleAndNamesTheFile) {
  ASSERT_NO_FATAL_FAILURE(AddActiveWeek());
  OnPage([&](DialogRobot& page) {
    page.ChooseComboText(IDC_SCHED_NAME, "Week");
    EXPECT_TRUE(Checked(page, IDC_SCHED_ACTIVE));
    ASSERT_EQ(NoxDropTable(theDataManager.UserDatabase.Database.GetHandle(), kind().itemTable), NOX_OK);
    driver_.AnswerMessageBoxes({IDYES});
    page.Click(GetParam().page == PageKind::kDietSchedule ? IDC_DIETSCHED_DELETE : IDC_EXSCHED_DELETE);
    const std::vector<std::string> boxes = Boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), std::string(kind().itemDeleteFailure) +
                                " Nothing of the schedule was deleted: the database file \"" +
                                DatabaseFilePath(theDataManager.DataFolder, kUserDatabaseName) +
                                "\" could not be changed.");
    EXPECT_TRUE(Checked(page, IDC_SCHED_ACTIVE));
  });
  EXPECT_EQ(ScheduleNames(), std::vector<std::string>{"Week"});
  EXPECT_EQ(ActivationCount(plan_.ProgramID), 1u);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, SchedulePageTest, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tv::test
