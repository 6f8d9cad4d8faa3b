// The rules both schedule editors hold, run for each kind from one table: a new schedule needs a
// name and a period and reaches the page as the table holds it; an unchanged update is refused
// with the kind's own notice; an add needs the period box filled and a day within the stored
// period; a removal, declined or done, leaves no row chosen, so the same row can be chosen again;
// and a removal from a schedule whose items went behind the editor's back shows the kind's notice.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/data/RecordLists.h"
#include "desktop/data/ScheduleShape.h"
#include "desktop/ui/DietScheduleEdit.h"
#include "desktop/ui/ExerciseScheduleEdit.h"
#include "desktop/ui/PageFrame.h"
#include "desktop/ui/SharedState.h"
#include "desktop/ui/Templates.h"
#include "tests/desktop/ui/ExerciseSeed.h"
#include "tests/desktop/ui/ShellFixture.h"

namespace tv::test {
namespace {

using mfc::test::DialogRobot;
using mfc::test::Driver;
using Script = std::function<void(DialogRobot&)>;

constexpr WORD kGrams = 4;
constexpr char kSelectFirst[] = "Select the item you want to delete";
constexpr char kBeyondPeriod[] = "Day number is larger than Period!";

struct Kind {
  const char* name;
  const datalayer::ScheduleShape* shape;
  INT_PTR (*run)(Driver& driver, int mode, datalayer::ScheduleRecord& schedule, const Script& script);
  int nameId;
  int periodId;
  int dayId;
  const char* nameEmpty;
  const char* incomplete;
  const char* askDelete;
  mfc::test::MessageBoxRecord notChanged;
  const char* noItems;
  // A catalogue item of the test's own, picked in the editor with its own fields filled.
  void (*seedCatalogue)();
  void (*pickItem)(DialogRobot& r);
  // That item stored on a day of the schedule.
  void (*storeItem)(WORD scheduleId, WORD day);
  std::vector<WORD> (*storedDays)(WORD scheduleId);
};

void PrintTo(const Kind& kind, std::ostream* os) { *os << kind.name; }

bool Ended(DialogRobot& r) { return static_cast<CDialog&>(r.Dialog()).IsEnded(); }

template <typename Editor>
INT_PTR Run(Driver& driver, int mode, datalayer::ScheduleRecord& schedule, const Script& script) {
  Editor editor(mode, schedule);
  return driver.RunModal(editor, [&](DialogRobot& r) {
    script(r);
    if (!Ended(r)) r.Click(IDCANCEL);
  });
}

WORD TestFoodGroup() {
  std::vector<FoodGroupRec> groups;
  EXPECT_TRUE(datalayer::ReadFoodGroups(groups)) << theDataManager.ErrorText;
  for (const FoodGroupRec& group : groups) {
    if (std::strcmp(group.FoodGroupName, "ZZ TEST FOODS") == 0) return group.FoodGroupID;
  }
  return 0;
}

const Kind kKinds[] = {
    {"diet", &datalayer::kDietScheduleShape, Run<HDIETSCHEDIT>, IDC_DIETSCHED_EDIT_NAME, IDC_DIETSCHED_EDIT_PERIOD,
     IDC_DIETSCHED_EDIT_DAY, "Diet Schedule name cannot be empty!",
     "Entered food information is not complete, please try again!",
     "Are you sure to delete this diet schedule item?",
     {"Error!", "Diet Schedule name is empty or not changed!"}, "Record Haven't Found",
     [] {
       FoodGroupRec group{};
       std::strcpy(group.FoodGroupName, "ZZ TEST FOODS");
       ASSERT_TRUE(theDataManager.FoodDatabase.InsertFoodGroup(group)) << theDataManager.ErrorText;
       FoodSubGroupRec sub{};
       sub.FoodGroupID = group.FoodGroupID;
       std::strcpy(sub.FoodSubGroupName, "GRAINS");
       ASSERT_TRUE(theDataManager.FoodDatabase.InsertFoodSubGroup(sub)) << theDataManager.ErrorText;
       FoodRec food{};
       food.FoodGroupID = group.FoodGroupID;
       food.FoodSubGroupID = sub.FoodSubGroupID;
       std::strcpy(food.FoodName, "RICE");
       food.Size = 100;
       food.Units = kGrams;
       food.Calories = 250;
       ASSERT_TRUE(theDataManager.FoodDatabase.InsertFood(food)) << theDataManager.ErrorText;
     },
     [](DialogRobot& r) {
       r.ChooseComboText(IDC_DIETSCHED_EDIT_GROUP, "Zz Test Foods");
       r.ChooseComboText(IDC_DIETSCHED_EDIT_FOOD, "Rice");
       r.ChooseComboText(IDC_DIETSCHED_EDIT_MEAL_TYPE, "Lunch");
     },
     [](WORD scheduleId, WORD day) {
       DietScheduleItemRec item{};
       item.ScheduleID = scheduleId;
       std::strcpy(item.FoodName, "RICE");
       item.FoodGroupID = TestFoodGroup();
       item.DayNo = day;
       item.MealType = 2;
       item.Quantity = 100;
       item.Units = kGrams;
       ASSERT_TRUE(theDataManager.UserDatabase.InsertDietScheduleItem(&item)) << theDataManager.ErrorText;
     },
     [](WORD scheduleId) {
       std::vector<DietScheduleItemRec> items;
       EXPECT_TRUE(datalayer::ReadDietScheduleItems(scheduleId, items)) << theDataManager.ErrorText;
       std::vector<WORD> days;
       for (const DietScheduleItemRec& item : items) days.push_back(item.DayNo);
       return days;
     }},
    {"exercise", &datalayer::kExerciseScheduleShape, Run<HEXERSCHEDIT>, IDC_EXSCHED_EDIT_NAME,
     IDC_EXSCHED_EDIT_PERIOD, IDC_EXSCHED_EDIT_DAY, "Exercise Schedule name cannot be emptyl!",
     "Entered Exercise information is not complete, please try again!",
     "Are you sure to delete this exercise schedule item?",
     {"herror", "Exercise Schedule Name Is Null Or N0t Changed,Try Again"}, "Record Not Found!",
     [] {
       WORD sub = 0;
       const WORD group = SeedExerciseGroup("ZZ TEST EXERCISES", {"RUNNING"}, sub);
       SeedExercise(group, sub, "JOGGING", 30, 4.0f);
     },
     [](DialogRobot& r) {
       r.ChooseComboText(IDC_EXSCHED_EDIT_GROUP, "Zz Test Exercises");
       r.ChooseComboText(IDC_EXSCHED_EDIT_EXERCISE, "Jogging");
       r.Dialog().SetDlgItemText(IDC_EXSCHED_EDIT_TIME, "30");
     },
     [](WORD scheduleId, WORD day) {
       ExerciseScheduleItemRec item{};
       item.ScheduleID = scheduleId;
       std::strcpy(item.ExerciseName, "JOGGING");
       item.DayNo = day;
       item.TimeSpent = 30;
       item.CaloriesBurnt = 4;
       ASSERT_TRUE(theDataManager.UserDatabase.InsertExerciseScheduleItem(&item)) << theDataManager.ErrorText;
     },
     [](WORD scheduleId) {
       std::vector<ExerciseScheduleItemRec> items;
       EXPECT_TRUE(datalayer::ReadExerciseScheduleItems(scheduleId, items)) << theDataManager.ErrorText;
       std::vector<WORD> days;
       for (const ExerciseScheduleItemRec& item : items) days.push_back(item.DayNo);
       return days;
     }},
};

std::string Text(DialogRobot& r, int id) {
  std::string text;
  r.Dialog().GetDlgItemText(id, text);
  return text;
}

int RowCount(DialogRobot& r) { return static_cast<CListCtrl*>(r.Item(IDC_SCHEDEDIT_LIST))->GetItemCount(); }

class ScheduleEditorTest : public ShellTest, public ::testing::WithParamInterface<Kind> {
 protected:
  ScheduleEditorTest() {
    RegisterShellTemplates();
    CreateProductKey();
    SeedUserAndPlan();
    std::vector<UserProfileRec> users;
    EXPECT_TRUE(datalayer::ReadUsers(0, users)) << theDataManager.ErrorText;
    if (!users.empty()) theDataManager.CurrentUser = users.front();
    PageRect = CRect(0, 0, 714, 470);
    ResetSharedState();
    kind().seedCatalogue();
  }

  const Kind& kind() const { return GetParam(); }

  datalayer::ScheduleRecord AddSchedule(const char* name, WORD period) {
    datalayer::ScheduleRecord rec{0, "", 0, period};
    std::strcpy(rec.ScheduleName, name);
    EXPECT_TRUE(kind().shape->insertSchedule(rec)) << theDataManager.ErrorText;
    return rec;
  }

  std::vector<std::string> ScheduleNames() {
    std::vector<datalayer::ScheduleRecord> schedules;
    EXPECT_TRUE(kind().shape->readSchedules(schedules)) << theDataManager.ErrorText;
    std::vector<std::string> names;
    for (const auto& s : schedules) names.push_back(s.ScheduleName);
    return names;
  }

  INT_PTR Run(int mode, datalayer::ScheduleRecord& schedule, const Script& script) {
    const INT_PTR result = kind().run(driver_, mode, schedule, script);
    EXPECT_TRUE(driver_.Errors().empty()) << driver_.Errors().front();
    return result;
  }
};

TEST_P(ScheduleEditorTest, ANewScheduleNeedsANameAndAPeriodAndReachesThePageAsStored) {
  const datalayer::ScheduleRecord shown = AddSchedule("Shown", 3);
  datalayer::ScheduleRecord page = shown;
  // The name of the schedule the page shows creates nothing.
  EXPECT_EQ(Run(kScheduleInsert, page,
                [&](DialogRobot& r) {
                  EXPECT_EQ(Text(r, kind().nameId), "");
                  r.TypeText(kind().nameId, "Shown");
                  r.Click(IDOK);
                }),
            IDOK);
  EXPECT_EQ(ScheduleNames(), std::vector<std::string>{"Shown"});
  EXPECT_EQ(Run(kScheduleInsert, page,
                [&](DialogRobot& r) {
                  r.Click(IDC_SCHEDEDIT_INSERT);
                  r.TypeText(kind().nameId, "Fresh");
                  r.Click(IDC_SCHEDEDIT_INSERT);
                  EXPECT_FALSE(Ended(r));
                  r.TypeText(kind().periodId, "5");
                  r.Click(IDC_SCHEDEDIT_INSERT);
                }),
            IDOK);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{kind().nameEmpty, "Period cannot be empty!"}));
  EXPECT_EQ(ScheduleNames(), (std::vector<std::string>{"Shown", "Fresh"}));
  EXPECT_STREQ(page.ScheduleName, "Fresh");
  EXPECT_NE(page.ScheduleID, shown.ScheduleID);
  EXPECT_EQ(page.Frequency, 5);
}

TEST_P(ScheduleEditorTest, AnUnchangedUpdateIsRefusedWithTheKindsNotice) {
  datalayer::ScheduleRecord page = AddSchedule("Same", 4);
  Run(kScheduleEdit, page, [&](DialogRobot& r) {
    EXPECT_FALSE(r.Item(IDC_SCHEDEDIT_INSERT)->IsWindowEnabled());
    r.Click(IDC_SCHEDEDIT_UPDATE);
    EXPECT_FALSE(Ended(r));
  });
  const std::vector<mfc::test::MessageBoxRecord> boxes = driver_.MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, kind().notChanged.caption);
  EXPECT_EQ(boxes[0].text, kind().notChanged.text);
}

TEST_P(ScheduleEditorTest, AnAddNeedsThePeriodBoxAndADayWithinTheStoredPeriod) {
  datalayer::ScheduleRecord page = AddSchedule("Week", 7);
  Run(kScheduleEdit, page, [&](DialogRobot& r) {
    kind().pickItem(r);
    r.Dialog().SetDlgItemText(kind().periodId, "");
    r.Dialog().SetDlgItemText(kind().dayId, "2");
    r.Click(IDC_SCHEDEDIT_ADD);
    // A longer period typed but not stored does not count.
    r.Dialog().SetDlgItemText(kind().periodId, "9");
    r.Dialog().SetDlgItemText(kind().dayId, "8");
    r.Click(IDC_SCHEDEDIT_ADD);
    EXPECT_EQ(RowCount(r), 0);
    r.Dialog().SetDlgItemText(kind().dayId, "7");
    r.Click(IDC_SCHEDEDIT_ADD);
    EXPECT_EQ(RowCount(r), 1);
  });
  EXPECT_EQ(Boxes(), (std::vector<std::string>{kind().incomplete, kBeyondPeriod}));
  EXPECT_EQ(kind().storedDays(page.ScheduleID), std::vector<WORD>{7});
}

TEST_P(ScheduleEditorTest, ARemovalDeclinedOrDoneLeavesNoRowChosen) {
  datalayer::ScheduleRecord page = AddSchedule("Week", 7);
  kind().storeItem(page.ScheduleID, 1);
  kind().storeItem(page.ScheduleID, 2);
  Run(kScheduleEdit, page, [&](DialogRobot& r) {
    r.ClickListItem(IDC_SCHEDEDIT_LIST, 1);
    driver_.AnswerMessageBoxes({IDNO});
    r.Click(IDC_SCHEDEDIT_REMOVE);
    r.Click(IDC_SCHEDEDIT_REMOVE);
    // The same row again: shown unchosen, a click chooses it.
    r.ClickListItem(IDC_SCHEDEDIT_LIST, 1);
    driver_.AnswerMessageBoxes({IDYES});
    r.Click(IDC_SCHEDEDIT_REMOVE);
    EXPECT_EQ(RowCount(r), 1);
    r.Click(IDC_SCHEDEDIT_REMOVE);
  });
  EXPECT_EQ(Boxes(), (std::vector<std::string>{kind().askDelete, kSelectFirst, kind().askDelete, kSelectFirst}));
  EXPECT_EQ(kind().storedDays(page.ScheduleID), std::vector<WORD>{1});

  // Items gone behind the editor's back are not found, with the kind's notice.
  Run(kScheduleEdit, page, [&](DialogRobot& r) {
    ASSERT_TRUE(datalayer::DeleteSchedule(*kind().shape, page.ScheduleID)) << theDataManager.ErrorText;
    r.ClickListItem(IDC_SCHEDEDIT_LIST, 0);
    driver_.AnswerMessageBoxes({IDYES});
    r.Click(IDC_SCHEDEDIT_REMOVE);
    EXPECT_EQ(RowCount(r), 1);
  });
  EXPECT_EQ(Boxes(), (std::vector<std::string>{kind().askDelete, kind().noItems}));
}

INSTANTIATE_TEST_SUITE_P(BothKinds, ScheduleEditorTest, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tv::test
