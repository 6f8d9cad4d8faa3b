// Text a person types or pastes into a name field or the journal, across every dialog that stores
// one: what the code page cannot hold is refused aloud with the characters named, the field keeps
// the person's text and nothing is stored; a name pasted longer than its column is cut as it is
// pasted, where the person sees it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/data/ProfileRules.h"
#include "desktop/data/ProgramFiles.h"
#include "desktop/ui/DailySummary.h"
#include "desktop/ui/DietScheduleEdit.h"
#include "desktop/ui/ExerciseEdit.h"
#include "desktop/ui/ExerciseScheduleEdit.h"
#include "desktop/ui/ExerciseSetEdit.h"
#include "desktop/ui/FoodEdit.h"
#include "desktop/ui/FoodNameDialogs.h"
#include "desktop/ui/MealItemEdit.h"
#include "desktop/ui/PageFrame.h"
#include "desktop/ui/PlanEdit.h"
#include "desktop/ui/ScheduleEditor.h"
#include "desktop/ui/UserEdit.h"
#include "tests/desktop/ui/CatalogSeed.h"
#include "tests/desktop/ui/ShellFixture.h"

namespace tv::test {
namespace {

using mfc::test::DialogRobot;
using Script = std::function<void(DialogRobot&)>;

constexpr DWORD kToday = 20260514;

// One field a person types a stored text into: the dialog it is in, made as its page makes it,
// what must be filled before its text is read, and the button that stores it.
struct Field {
  const char* kind;
  std::function<std::unique_ptr<CDialog>()> make;
  int id;
  int store;
  int cancel = IDCANCEL;
  Script before = [](DialogRobot&) {};
};

class TypedTextTest : public ShellTest {
 protected:
  TypedTextTest() {
    StartWithSeededUser(true);
    EXPECT_TRUE(theDataManager.ChangeDailyDatabase(DailyDatabaseName(theDataManager.CurrentPlan.ProgramID).c_str()))
        << theDataManager.ErrorText;
    TrackingDay = kToday;
    foodGroup_ = SeedFoodGroup("ZZ TEST FOODS");
    foodSub_ = SeedFoodSubGroup(foodGroup_, "FRUIT");
  }

  // Every field that stores a name, and the journal.
  std::vector<Field> Fields() {
    const auto period = [](int id) { return [id](DialogRobot& r) { r.TypeText(id, "7"); }; };
    static MealRec meal{};
    static ExerciseSuitRec set{};
    static datalayer::ScheduleRecord schedule{};
    return {
        {"user", [] { return std::make_unique<HUSEREDIT>(1); }, IDC_USER_NAME, IDOK},
        {"plan", [] { return std::make_unique<HUSEREDITPORGRAM>(1); }, IDC_PLAN_NAME, IDOK},
        {"food", [this] { return std::make_unique<HINSERTFOODNAME>(foodGroup_, foodSub_); }, IDC_FOODEDIT_NAME,
         IDC_FOODEDIT_OK, IDC_FOODEDIT_CANCEL},
        {"food group", [] { return std::make_unique<HINSERTFOODGRP>(); }, IDC_FOODNAME_NEW, IDOK},
        {"exercise group", [] { return std::make_unique<HEXEREDIT>(kNameInsertGroup); }, IDC_EXERNAME_NAME, IDOK},
        {"meal", [] { return std::make_unique<HMEALITEMEDIT>(1, meal); }, IDC_MEAL_EDIT_NAME, IDC_MEAL_EDIT_INSERT},
        {"exercise set", [] { return std::make_unique<HEXERSUITEDIT>(1, set); }, IDC_EXSET_EDIT_NAME,
         IDC_EXSET_EDIT_INSERT},
        {"diet schedule", [] { return std::make_unique<HDIETSCHEDIT>(kScheduleInsert, schedule); },
         IDC_DIETSCHED_EDIT_NAME, IDC_SCHEDEDIT_INSERT, IDCANCEL, period(IDC_DIETSCHED_EDIT_PERIOD)},
        {"exercise schedule", [] { return std::make_unique<HEXERSCHEDIT>(kScheduleInsert, schedule); },
         IDC_EXSCHED_EDIT_NAME, IDC_SCHEDEDIT_INSERT, IDCANCEL, period(IDC_EXSCHED_EDIT_PERIOD)},
        {"journal", [] { return std::make_unique<HOPENDAILYJOURNAL>(); }, IDC_JOURNAL_TEXT, IDOK},
    };
  }

  WORD foodGroup_ = 0;
  WORD foodSub_ = 0;
};

TEST_F(TypedTextTest, CharactersTheCodePageLacksAreRefusedByNameAndTheFieldKeepsTheText) {
  struct Text {
    const char* pasted;
    const char* named;
  };
  const Text texts[] = {
      {"Zo\xC3\xAB\xE2\x80\xA6\xF0\x9F\x98\x80ZZ", "U+1F600"},
      {"Fruit \xE2\x80\xA6 \xF0\x9F\x8D\x8E", "U+1F34E"},
      {"Tofu\xF0\x9F\x8D\xA3", "U+1F363"},
      {"\xCE\xA9\xE2\x89\x88\xC3\xA7\xE2\x88\x9A \xE4\xB8\xAD\xE6\x96\x87", "U+03A9 U+2248 U+221A U+4E2D U+6587"},
  };
  for (const Field& field : Fields()) {
    for (const Text& text : texts) {
      SCOPED_TRACE(std::string(field.kind) + ": " + text.pasted);
      std::string kept;
      bool open = false;
      RunKept(field.make(),
              [&](DialogRobot& r) {
                field.before(r);
                r.PasteText(field.id, text.pasted);
                r.Click(field.store);
                open = !Ended(r);
                r.Dialog().GetDlgItemTextUtf8(field.id, kept);
              },
              field.cancel);
      EXPECT_EQ(Boxes("Error!"), std::vector<std::string>{std::string("These characters cannot be stored: ") +
                                                            text.named + ". Please change them!"});
      EXPECT_TRUE(open) << "nothing is stored in place of the characters";
      EXPECT_EQ(kept, text.pasted);
    }
  }
}

TEST_F(TypedTextTest, ANamePastedLongerThanItsColumnIsCutAsItIsPasted) {
  const std::string pasted(5050, 'n');
  for (const Field& field : Fields()) {
    if (field.id == IDC_JOURNAL_TEXT) continue;  // a journal is no name and has no column width
    SCOPED_TRACE(field.kind);
    std::string shown;
    RunKept(field.make(),
            [&](DialogRobot& r) {
              r.PasteText(field.id, pasted);
              r.Dialog().GetDlgItemText(field.id, shown);
            },
            field.cancel);
    EXPECT_EQ(shown, std::string(kNameColumnChars, 'n'));
  }
}

// What the code page holds goes into the journal as typed, in the code page's bytes.
TEST_F(TypedTextTest, AJournalOfTheCodePagesCharactersIsStoredInThem) {
  const INT_PTR result = RunKept(std::make_unique<HOPENDAILYJOURNAL>(), [&](DialogRobot& r) {
    r.PasteText(IDC_JOURNAL_TEXT, "Zo\xC3\xAB \xE2\x80\xA6 caf\xC3\xA9 \xE2\x82\xAC" "5");
    r.Click(IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_TRUE(Boxes().empty());
  DailySummaryRec day;
  bool found = false;
  ASSERT_TRUE(theDataManager.DailyDatabase.ReadDailySummary(theDataManager.CurrentPlan.ProgramID, kToday, day,
                                                            &found));
  ASSERT_TRUE(found);
  EXPECT_STREQ(day.SumyDailyJournal, "Zo\xEB \x85 caf\xE9 \x80" "5");
}

}  // namespace
}  // namespace tv::test
