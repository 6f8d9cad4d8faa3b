// The diet schedule editor through the test driver, opened as the diet schedules page opens it,
// on a seeded data folder and foods of our own whose numbers are exact: the nutrients an item
// stores for the amount and unit chosen, the refusals of an add in their order, a new schedule,
// a changed period and weekly flag, items removed by their whole key, paste and search, and a
// picture of the editor.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/data/RecordLists.h"
#include "desktop/ui/DietScheduleEdit.h"
#include "desktop/ui/PageFrame.h"
#include "desktop/ui/ScheduleRows.h"
#include "desktop/ui/SharedState.h"
#include "desktop/ui/Templates.h"
#include "tests/desktop/ui/ShellFixture.h"

namespace tv::test {
namespace {

using mfc::test::DialogRobot;
using mfc::test::Driver;

// Unit codes as foods and items store them. The editor shows them as the texts "oz" and "g", and
// the tests tie text and code together by choosing "oz" and then reading an item whose Units is 2.
constexpr WORD kOz = 2;
constexpr WORD kGrams = 4;
// Meal codes as items store them, in step with the editor's choices "BreakFast", "Lunch" and
// "Dinner". The fourth choice, "Snack", has no constant here and is compared as a plain 4.
constexpr WORD kBreakfast = 1;
constexpr WORD kLunch = 2;
constexpr WORD kDinner = 3;

// Calories, fat, saturated fat, protein, carbohydrates, fiber, sugar, cholesterol, sodium.
using Nutrients = std::array<float, 9>;
// Round numbers, so that expected values can be worked out by hand. For a food of 100 g, 50 g
// gives 250 * 50 / 100 = 125 calories.
constexpr Nutrients kRice = {250, 10, 2, 5, 40, 1, 0.5f, 0, 4};

std::string Text(DialogRobot& r, int id) {
  std::string text;
  r.Dialog().GetDlgItemText(id, text);
  return text;
}

// Answers an empty string when nothing is chosen, because GetCurSel is then negative and must not
// be passed on as an index.
std::string Selected(DialogRobot& r, int id) {
  auto* box = static_cast<CComboBox*>(r.Item(id));
  std::string text;
  if (box->GetCurSel() >= 0) box->GetLBText(box->GetCurSel(), text);
  return text;
}

// The 14 cells are the food name, day, meal, amount and unit, followed by the nine nutrients in
// the order of Nutrients. Tests compare whole rows or pick a cell by this position: 0 is the name,
// 1 the day.
std::vector<std::string> Row(DialogRobot& r, int row) {
  auto* list = static_cast<CListCtrl*>(r.Item(IDC_DIETSCHED_EDIT_LIST));
  std::vector<std::string> out;
  for (int c = 0; c < 14; ++c) out.push_back(list->GetItemText(row, c));
  return out;
}

int RowCount(DialogRobot& r) { return static_cast<CListCtrl*>(r.Item(IDC_DIETSCHED_EDIT_LIST))->GetItemCount(); }

// Tells whether the script has already closed the dialog, so that RunEditor does not click Cancel
// on an editor that has ended with another result.
bool Ended(DialogRobot& r) { return static_cast<CDialog&>(r.Dialog()).IsEnded(); }

// Builds a fresh set of user, groups and foods for each test. Tests seed schedules and items
// straight through the data manager, drive the editor through RunEditor, and then read the
// database again, so that they check what was stored and not just what the list shows.
class DietScheduleEditTest : public ShellTest {
 protected:
  // The user has to be seeded before the profile can be read into CurrentUser. The checks are
  // EXPECT and not ASSERT because a constructor cannot use the return that ASSERT makes; the same
  // holds for the helpers below that answer a value.
  DietScheduleEditTest() {
    RegisterShellTemplates();
    CreateProductKey();
    SeedUserAndPlan();
    CNoxRecordset users;
    EXPECT_TRUE(theDataManager.UserDatabase.SelectUserProfile(users, 0));
    EXPECT_TRUE(theDataManager.UserDatabase.RsToVar(users, &theDataManager.CurrentUser));
    PageRect = CRect(0, 0, 714, 470);
    ResetSharedState();

    group_ = AddGroup("ZZ TEST FOODS", "GRAINS", sub_);
    // RICE and OATS share their numbers, so a test can tell them apart only by name. NO SIZE RICE
    // has a size of 0 and exists for the refusal of an amount that cannot be scaled.
    AddFood(group_, sub_, "RICE", 100, kGrams, kRice);
    AddFood(group_, sub_, "OATS", 100, kGrams, kRice);
    AddFood(group_, sub_, "NO SIZE RICE", 0, kGrams, kRice);
    otherGroup_ = AddGroup("ZZ OTHER FOODS", "MORE", otherSub_);
    // A second RICE under another group, with the same nutrients in 50 g instead of 100 g. Landing
    // on the wrong one shows at once: 500 calories per 100 g here against 250 for the first.
    AddFood(otherGroup_, otherSub_, "RICE", 50, kGrams, kRice);
  }

  // Relies on each insert writing the new id back into its record: the group's id is needed to
  // link the subgroup, and both ids go to the caller, one as the result and one through subId. The
  // names must fit the records' character arrays, since strcpy does not check.
  static WORD AddGroup(const char* name, const char* subName, WORD& subId) {
    FoodGroupRec group{};
    std::strcpy(group.FoodGroupName, name);
    EXPECT_TRUE(theDataManager.FoodDatabase.InsertFoodGroup(group)) << theDataManager.ErrorText;
    FoodSubGroupRec sub{};
    sub.FoodGroupID = group.FoodGroupID;
    std::strcpy(sub.FoodSubGroupName, subName);
    EXPECT_TRUE(theDataManager.FoodDatabase.InsertFoodSubGroup(sub)) << theDataManager.ErrorText;
    subId = sub.FoodSubGroupID;
    return group.FoodGroupID;
  }

  // The nutrients in n belong to the whole of size, not to one unit: kRice with size 100 and
  // kGrams means 250 calories in 100 g. Fields not set here stay zero.
  static void AddFood(WORD group, WORD sub, const char* name, float size, WORD units, const Nutrients& n) {
    FoodRec food{};
    food.FoodGroupID = group;
    food.FoodSubGroupID = sub;
    std::strcpy(food.FoodName, name);
    food.Size = size;
    food.Units = units;
    food.Calories = n[0], food.Fat = n[1], food.SaturatedFat = n[2], food.Protein = n[3];
    food.Carbohydrates = n[4], food.Fiber = n[5], food.Sugar = n[6], food.Cholesterol = n[7], food.Sodium = n[8];
    EXPECT_TRUE(theDataManager.FoodDatabase.InsertFood(food)) << theDataManager.ErrorText;
  }

  // Hands back the record after the insert, because callers need the ScheduleID it carries by
  // then. A weekly schedule gets the period as passed; nothing here forces it to 7.
  static DietScheduleRec AddSchedule(const char* name, WORD period, bool weekly) {
    DietScheduleRec schedule{};
    std::strcpy(schedule.ScheduleName, name);
    schedule.Frequency = period;
    schedule.WeeklySchedule = weekly ? 1 : 0;
    EXPECT_TRUE(theDataManager.UserDatabase.InsertDietSchedule(&schedule)) << theDataManager.ErrorText;
    return schedule;
  }

  // Writes an item past the editor and its checks, always as 100 g of a food in the first test
  // group. The calories are stored as given and the other nutrients stay zero. The food need not
  // be in the catalogue, as the name is only copied.
  void AddItem(const DietScheduleRec& schedule, const char* food, WORD day, WORD meal, float calories) {
    DietScheduleItemRec item{};
    item.ScheduleID = schedule.ScheduleID;
    std::strcpy(item.FoodName, food);
    item.FoodGroupID = group_;
    item.FoodSubGroupID = sub_;
    item.DayNo = day;
    item.MealType = meal;
    item.Quantity = 100;
    item.Units = kGrams;
    item.Calories = calories;
    EXPECT_TRUE(theDataManager.UserDatabase.InsertDietScheduleItem(&item)) << theDataManager.ErrorText;
  }

  static std::vector<DietScheduleItemRec> Items(WORD schedule) {
    std::vector<DietScheduleItemRec> items;
    EXPECT_TRUE(datalayer::ReadDietScheduleItems(schedule, items)) << theDataManager.ErrorText;
    return items;
  }

  static std::vector<DietScheduleRec> Schedules() {
    std::vector<DietScheduleRec> schedules;
    EXPECT_TRUE(datalayer::ReadDietSchedules(schedules)) << theDataManager.ErrorText;
    return schedules;
  }

  // Runs the editor as the page does, on the shown schedule. The script
  // closes it or Cancel does. Answers DoModal's result.
  INT_PTR RunEditor(int mode, const DietScheduleRec& shown, const std::function<void(DialogRobot&)>& script) {
    // The dialog works on this copy, and current_ is taken from it once the dialog is done, which
    // is how a test sees what the page would be left with. Because shown is copied first, a caller
    // may pass current_ itself.
    datalayer::ScheduleRecord shownRecord = datalayer::AsScheduleRecord(shown);
    HDIETSCHEDIT dlg(mode, shownRecord);
    const INT_PTR result = driver_.RunModal(dlg, [&](DialogRobot& r) {
      script(r);
      // A modal dialog runs until something ends it, so a script that leaves the editor open, or
      // returns early from a failed ASSERT, is closed here.
      if (!Ended(r)) r.Click(IDCANCEL);
    });
    // The streamed text is evaluated only when the check fails, so front() is not reached on an
    // empty list.
    EXPECT_TRUE(driver_.Errors().empty()) << driver_.Errors().front();
    current_ = datalayer::AsKindRecord<DietScheduleRec>(shownRecord);
    return result;
  }

  // The page's schedule as the last editor left it.
  DietScheduleRec current_{};

  // The group is chosen before the food because both seeded groups hold a RICE. Names are given as
  // the editor displays them, with capitals at the start of words only, while the records hold
  // them in upper case.
  static void Pick(DialogRobot& r, const char* group, const char* food) {
    r.ChooseComboText(IDC_DIETSCHED_EDIT_GROUP, group);
    r.ChooseComboText(IDC_DIETSCHED_EDIT_FOOD, food);
  }

  // Fills the item fields as typed (the day field takes digits only from the keyboard, so its
  // text is set as a paste would set it) and clicks Add. A null unit or meal leaves the choice.
  static void Add(DialogRobot& r, const char* unit, const char* amount, const char* day, const char* meal) {
    if (unit) r.ChooseComboText(IDC_DIETSCHED_EDIT_UNIT, unit);
    // Choosing a food fills in an amount, such as 100.00, so the field is cleared first. For an
    // empty amount nothing is typed and the field stays empty, which the incomplete-entry case
    // needs.
    r.Dialog().SetDlgItemText(IDC_DIETSCHED_EDIT_AMOUNT, "");
    if (*amount) r.TypeText(IDC_DIETSCHED_EDIT_AMOUNT, amount);
    r.Dialog().SetDlgItemText(IDC_DIETSCHED_EDIT_DAY, day);
    if (meal) r.ChooseComboText(IDC_DIETSCHED_EDIT_MEAL_TYPE, meal);
    r.Click(IDC_DIETSCHED_EDIT_ADD);
  }

  // Ids given by the database for the two seeded groups and their subgroups. The constructor fills
  // them, and items and clipboard foods refer to them.
  WORD group_ = 0;
  WORD sub_ = 0;
  WORD otherGroup_ = 0;
  WORD otherSub_ = 0;
};

// Covers the path from the catalogue's figures to the stored item: what is shown on choosing a
// food, what a change of unit does to it, and what two adds in different units write.
TEST_F(DietScheduleEditTest, AnItemStoresTheFoodScaledToTheAmountOfTheChosenUnit) {
  const DietScheduleRec week = AddSchedule("Week", 7, true);
  RunEditor(kScheduleEdit, week, [&](DialogRobot& r) {
    Pick(r, "Zz Test Foods", "Rice");
    EXPECT_EQ(Text(r, IDC_DIETSCHED_EDIT_AMOUNT), "100.00");
    EXPECT_EQ(Text(r, IDC_DIETSCHED_EDIT_CALORIES), "250.00");
    EXPECT_EQ(Text(r, IDC_DIETSCHED_EDIT_CARBOHYDRATES), "40.00");
    EXPECT_EQ(Selected(r, IDC_DIETSCHED_EDIT_UNIT), "g");
    // Another unit shows the nutrients of one such unit, to six decimals; the amount stays.
    r.ChooseComboText(IDC_DIETSCHED_EDIT_UNIT, "oz");
    const std::string perOunce = Text(r, IDC_DIETSCHED_EDIT_CALORIES);
    // The distance from the point to the end counts the point itself, so 7 means six decimals.
    EXPECT_EQ(perOunce.size() - perOunce.find('.'), 7u) << perOunce;
    // An ounce is taken as 28.35 g: 250 * 28.35 / 100 = 70.875.
    EXPECT_NEAR(std::strtod(perOunce.c_str(), nullptr), 70.875, 0.001);
    EXPECT_EQ(Text(r, IDC_DIETSCHED_EDIT_AMOUNT), "100.00");

    Add(r, "g", "50", "1", "BreakFast");
    Add(r, "oz", "2", "1", "Lunch");
    // Two ounces are 56.7 g, so each figure is the food's value times 0.567: calories 250 * 0.567
    // = 141.75, fat 10 * 0.567 = 5.67, sodium 4 * 0.567 = 2.268, shown as 2.27. Protein comes to
    // 2.835, right on a rounding edge, and shows as 2.83.
    EXPECT_EQ(Row(r, 1), (std::vector<std::string>{"Rice", "1", "Lunch", "2.00", "oz", "141.75", "5.67", "1.13", "2.83",
                                                   "22.68", "0.57", "0.28", "0.00", "2.27"}));
  });
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  const std::vector<DietScheduleItemRec> items = Items(week.ScheduleID);
  ASSERT_EQ(items.size(), 2u);
  // The meal tells the two items apart, so the check does not depend on the order in which they
  // are read.
  for (const DietScheduleItemRec& item : items) {
    EXPECT_STREQ(item.FoodName, "RICE");
    EXPECT_EQ(item.FoodGroupID, group_);
    EXPECT_EQ(item.FoodSubGroupID, sub_);
    EXPECT_EQ(item.DayNo, 1);
    if (item.MealType == kBreakfast) {
      EXPECT_EQ(item.Units, kGrams);
      EXPECT_FLOAT_EQ(item.Quantity, 50);
      EXPECT_NEAR(item.Calories, 125, 0.001);
      EXPECT_NEAR(item.Carbohydrates, 20, 0.001);
    } else {
      EXPECT_EQ(item.MealType, kLunch);
      EXPECT_EQ(item.Units, kOz);
      EXPECT_FLOAT_EQ(item.Quantity, 2);
      EXPECT_NEAR(item.Calories, 141.75, 0.01);
    }
  }
}

// Each case breaks one or more rules and names the single message expected. Where two rules are
// broken at once, the message shows which check comes first.
TEST_F(DietScheduleEditTest, AddsAreRefusedInTheirOrderAndWriteNothing) {
  const DietScheduleRec week = AddSchedule("Week", 7, false);
  AddItem(week, "RICE", 1, kBreakfast, 250);
  // One attempt to add: the food to pick, the texts to enter and the only message it may raise. A
  // null meal leaves the meal unchosen.
  struct Case {
    const char* food;
    const char* amount;
    const char* day;
    const char* meal;
    const char* message;
  };
  constexpr char kIncomplete[] = "Entered food information is not complete, please try again!";
  // The order shows in the cases with two faults. Amount "x" with day "0" reports the day, and "x"
  // with day "8" reports the period of 7, so both day checks come before the amount is read. "5O"
  // ends in a letter, not a zero. The duplicate comes last, with every field valid, and matches
  // the seeded item in food, day and meal although its amount differs.
  const Case cases[] = {
      {"Rice", "50", "1", nullptr, kIncomplete},
      {"Rice", "50", "", "Lunch", kIncomplete},
      {"Rice", "", "1", "Lunch", kIncomplete},
      {"Rice", "x", "0", "Lunch", "Invalid day Number!"},
      {"Rice", "50", "x", "Lunch", "Invalid day Number!"},
      {"Rice", "50", "1.5", "Lunch", "Invalid day Number!"},
      {"Rice", "x", "8", "Lunch", "Day number is larger than Period!"},
      {"Rice", "5O", "7", "Lunch", "Invalid Amount Value!"},
      {"Rice", "0", "7", "Lunch", "Amount cannot be zero!"},
      {"Rice", "100000000000000000000", "7", "Lunch", "Invalid Amount Value!"},
      // A food of no size has nothing per unit to scale by.
      {"No Size Rice", "50", "7", "Lunch", "Invalid Amount Value!"},
      {"Rice", "50", "1", "BreakFast", "Duplicated item!"},
  };
  // Every case gets a new editor, so no choice or text is carried over from the one before. The
  // comparison with a single message also counts on Boxes forgetting what it has already handed
  // over.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    RunEditor(kScheduleEdit, week, [&](DialogRobot& r) {
      Pick(r, "Zz Test Foods", c.food);
      Add(r, nullptr, c.amount, c.day, c.meal);
    });
    EXPECT_EQ(Boxes(), std::vector<std::string>{c.message});
  }
  // Only the seeded item is left, so none of the refused adds reached the database.
  ASSERT_EQ(Items(week.ScheduleID).size(), 1u);

  // The same food on another meal of that day, or on another day, is another item.
  RunEditor(kScheduleEdit, week, [&](DialogRobot& r) {
    Pick(r, "Zz Test Foods", "Rice");
    Add(r, nullptr, "50", "1", "Dinner");
    Add(r, nullptr, "1,000", "7", "BreakFast");
    // A schedule may take a portion away from a day.
    Add(r, nullptr, "-2", "2", "Snack");
    // The seeded item and the three just added.
    EXPECT_EQ(RowCount(r), 4);
  });
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  const std::vector<DietScheduleItemRec> items = Items(week.ScheduleID);
  ASSERT_EQ(items.size(), 4u);
  for (const DietScheduleItemRec& item : items) {
    if (item.DayNo == 7) {
      EXPECT_FLOAT_EQ(item.Quantity, 1000) << "commas are ignored";
    }
    if (item.DayNo == 2) {
      EXPECT_FLOAT_EQ(item.Quantity, -2);
      // The sign goes through the scaling: 250 * -2 / 100 = -5.
      EXPECT_NEAR(item.Calories, -5, 0.001);
    }
  }
}

// Three runs in insert mode: one that is refused six times before it succeeds, one that repeats
// the shown schedule's name, and one that uses the weekly flag.
TEST_F(DietScheduleEditTest, InsertModeChecksNameAndPeriodAndReadsTheNewScheduleBack) {
  const DietScheduleRec week = AddSchedule("Week", 7, true);
  EXPECT_EQ(RunEditor(kScheduleInsert, week,
                      [&](DialogRobot& r) {
                        // The shown schedule is passed in, yet its name is not offered for the new
                        // one.
                        EXPECT_EQ(Text(r, IDC_DIETSCHED_EDIT_NAME), "");
                        // Items need a schedule to belong to, so the item controls are disabled
                        // while none has been inserted.
                        for (int id : {IDC_DIETSCHED_EDIT_GROUP, IDC_DIETSCHED_EDIT_ADD, IDC_DIETSCHED_EDIT_UPDATE,
                                       IDC_DIETSCHED_EDIT_LIST, IDC_DIETSCHED_EDIT_DAY, IDC_DIETSCHED_EDIT_PASTE}) {
                          EXPECT_FALSE(r.Item(id)->IsWindowEnabled()) << id;
                        }
                        EXPECT_TRUE(r.Item(IDC_DIETSCHED_EDIT_INSERT)->IsWindowEnabled());
                        // The name is checked before the period: with both empty the first click
                        // reports the name, and once a name is typed the second click reports the
                        // period.
                        r.Click(IDC_DIETSCHED_EDIT_INSERT);
                        r.TypeText(IDC_DIETSCHED_EDIT_NAME, "Ann's two weeks");
                        r.Click(IDC_DIETSCHED_EDIT_INSERT);
                        // Zero, a text, a fraction, and 65536, which is one more than a WORD can
                        // hold. Each gives the same message, hence four in a row below.
                        for (const char* period : {"0", "x", "7.5", "65536"}) {
                          r.Dialog().SetDlgItemText(IDC_DIETSCHED_EDIT_PERIOD, period);
                          r.Click(IDC_DIETSCHED_EDIT_INSERT);
                        }
                        EXPECT_FALSE(Ended(r));
                        r.TypeText(IDC_DIETSCHED_EDIT_PERIOD, "14");
                        // Insert has not succeeded so far, so it is this OK that creates the
                        // schedule of 14 days.
                        r.Click(IDOK);
                      }),
            IDOK);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Diet Schedule name cannot be empty!", "Period cannot be empty!",
                                               "Invalid period value!", "Invalid period value!",
                                               "Invalid period value!", "Invalid period value!"}));
  std::vector<DietScheduleRec> schedules = Schedules();
  ASSERT_EQ(schedules.size(), 2u);
  EXPECT_STREQ(current_.ScheduleName, "Ann's two weeks");
  // The page's record now carries the id of the new schedule, which the list reads back second,
  // after Week.
  EXPECT_EQ(current_.ScheduleID, schedules[1].ScheduleID);
  EXPECT_NE(current_.ScheduleID, week.ScheduleID);
  EXPECT_EQ(current_.Frequency, 14);
  EXPECT_EQ(current_.WeeklySchedule, 0);

  // The name of the schedule the page showed creates nothing; Weekly makes a period of 7.
  EXPECT_EQ(RunEditor(kScheduleInsert, week,
                      [&](DialogRobot& r) {
                        // No period is entered, and still no message about it appears in the check
                        // further down, so the matching name settles the matter before the period
                        // is looked at.
                        r.TypeText(IDC_DIETSCHED_EDIT_NAME, "Week");
                        r.Click(IDOK);
                      }),
            IDOK);
  EXPECT_EQ(Schedules().size(), 2u);
  RunEditor(kScheduleInsert, week, [&](DialogRobot& r) {
    r.TypeText(IDC_DIETSCHED_EDIT_NAME, "Weekdays");
    r.Click(IDC_DIETSCHED_EDIT_WEEKLY);
    EXPECT_EQ(Text(r, IDC_DIETSCHED_EDIT_PERIOD), "7");
    EXPECT_FALSE(r.Item(IDC_DIETSCHED_EDIT_PERIOD)->IsWindowEnabled());
    // The script does not click OK. The schedule found afterwards was written by Insert itself.
    r.Click(IDC_DIETSCHED_EDIT_INSERT);
  });
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  schedules = Schedules();
  ASSERT_EQ(schedules.size(), 3u);
  EXPECT_STREQ(schedules[2].ScheduleName, "Weekdays");
  EXPECT_EQ(schedules[2].Frequency, 7);
  EXPECT_EQ(schedules[2].WeeklySchedule, 1);
}

// The days 1, 7, 8 and 14 lie on both sides of the new period of 7, so the test shows that day 7
// is kept and day 8 is dropped.
TEST_F(DietScheduleEditTest, EditModeChangesThePeriodAndTheWeeklyFlagAndDropsTheDaysBeyondIt) {
  const DietScheduleRec fortnight = AddSchedule("Fortnight", 14, false);
  for (WORD day : {1, 7, 8, 14}) AddItem(fortnight, "RICE", day, kLunch, 250);
  EXPECT_EQ(RunEditor(kScheduleEdit, fortnight,
                      [&](DialogRobot& r) {
                        EXPECT_EQ(Text(r, IDC_DIETSCHED_EDIT_NAME), "Fortnight");
                        EXPECT_EQ(Text(r, IDC_DIETSCHED_EDIT_PERIOD), "14.00");
                        EXPECT_FALSE(r.Item(IDC_DIETSCHED_EDIT_INSERT)->IsWindowEnabled());
                        EXPECT_EQ(RowCount(r), 4);
                        // Five steps lead to three messages. Update with nothing changed is
                        // refused, and so is an empty name with a good period. With the name still
                        // empty and a period of 0 the message is about the period, so that value
                        // is checked before the name. The last Update is valid and raises nothing.
                        // OK is never clicked, so the expected IDOK has to follow from that
                        // Update.
                        r.Click(IDC_DIETSCHED_EDIT_UPDATE);
                        r.Dialog().SetDlgItemText(IDC_DIETSCHED_EDIT_NAME, "");
                        r.TypeText(IDC_DIETSCHED_EDIT_PERIOD, "7");
                        r.Click(IDC_DIETSCHED_EDIT_UPDATE);
                        r.TypeText(IDC_DIETSCHED_EDIT_PERIOD, "0");
                        r.Click(IDC_DIETSCHED_EDIT_UPDATE);
                        r.TypeText(IDC_DIETSCHED_EDIT_NAME, "Fortnight");
                        r.TypeText(IDC_DIETSCHED_EDIT_PERIOD, "7");
                        r.Click(IDC_DIETSCHED_EDIT_UPDATE);
                      }),
            IDOK);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Diet Schedule name is empty or not changed!",
                                               "Diet Schedule name is empty or not changed!",
                                               "Invalid period value!"}));
  EXPECT_EQ(current_.Frequency, 7);
  std::vector<WORD> days;
  for (const DietScheduleItemRec& item : Items(fortnight.ScheduleID)) days.push_back(item.DayNo);
  EXPECT_EQ(days, (std::vector<WORD>{1, 7}));

  const DietScheduleRec shortened = current_;
  RunEditor(kScheduleEdit, shortened, [&](DialogRobot& r) {
    // The 5 must not survive the click on Weekly. If it were used, the item on day 7 would be
    // dropped, and the count of two items below would fail.
    r.TypeText(IDC_DIETSCHED_EDIT_PERIOD, "5");
    r.Click(IDC_DIETSCHED_EDIT_WEEKLY);
    EXPECT_EQ(Text(r, IDC_DIETSCHED_EDIT_PERIOD), "7");
    EXPECT_FALSE(r.Item(IDC_DIETSCHED_EDIT_PERIOD)->IsWindowEnabled());
    r.Click(IDC_DIETSCHED_EDIT_UPDATE);
  });
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  EXPECT_EQ(current_.WeeklySchedule, 1);
  EXPECT_EQ(current_.Frequency, 7);
  EXPECT_EQ(Items(fortnight.ScheduleID).size(), 2u);

  // A weekly schedule opens with its period held at 7, and a day beyond it is refused.
  RunEditor(kScheduleEdit, current_, [&](DialogRobot& r) {
    EXPECT_EQ(Text(r, IDC_DIETSCHED_EDIT_PERIOD), "7.00");
    EXPECT_FALSE(r.Item(IDC_DIETSCHED_EDIT_PERIOD)->IsWindowEnabled());
    Pick(r, "Zz Test Foods", "Oats");
    Add(r, nullptr, "50", "8", "Snack");
    r.Click(IDOK);
  });
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Day number is larger than Period!"});
}

// Two items share the name RICE and differ in day and meal, so a removal that went by name alone
// would take the wrong one or both.
TEST_F(DietScheduleEditTest, RemovingAnItemRemovesTheOneOfItsRowByItsWholeKey) {
  const DietScheduleRec week = AddSchedule("Week", 7, false);
  AddItem(week, "RICE", 2, kLunch, 250);
  AddItem(week, "RICE", 1, kBreakfast, 125);
  // The test does not assume in which order the list shows the two RICE rows. It notes the day of
  // the first row and expects that item to be the one left at the end.
  std::string keptDay;
  RunEditor(kScheduleEdit, week, [&](DialogRobot& r) {
    Pick(r, "Zz Test Foods", "Oats");
    Add(r, nullptr, "100", "1", "Dinner");
    ASSERT_EQ(RowCount(r), 3);
    // No row has been clicked yet, so this raises the first "Select the item" message; adding an
    // item does not select its row.
    r.Click(IDC_DIETSCHED_EDIT_REMOVE);

    // The second row of two of the same name, then the row added last.
    keptDay = Row(r, 0)[1];
    r.ClickListItem(IDC_DIETSCHED_EDIT_LIST, 1);
    // The answer is queued before the click because the question is modal and comes up inside it.
    driver_.AnswerMessageBoxes({IDYES});
    r.Click(IDC_DIETSCHED_EDIT_REMOVE);
    ASSERT_EQ(RowCount(r), 2);
    EXPECT_EQ(Row(r, 0)[1], keptDay);
    EXPECT_EQ(Row(r, 1)[0], "Oats");
    r.ClickListItem(IDC_DIETSCHED_EDIT_LIST, 1);
    driver_.AnswerMessageBoxes({IDNO});
    r.Click(IDC_DIETSCHED_EDIT_REMOVE);
    // Answering No keeps the row but not the selection: this second click asks for an item to be
    // selected, so the row is clicked again before the last removal.
    r.Click(IDC_DIETSCHED_EDIT_REMOVE);
    r.ClickListItem(IDC_DIETSCHED_EDIT_LIST, 1);
    driver_.AnswerMessageBoxes({IDYES});
    r.Click(IDC_DIETSCHED_EDIT_REMOVE);
    EXPECT_EQ(RowCount(r), 1);
  });
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Select the item you want to delete",
                                               "Are you sure to delete this diet schedule item?",
                                               "Are you sure to delete this diet schedule item?",
                                               "Select the item you want to delete",
                                               "Are you sure to delete this diet schedule item?"}));
  const std::vector<DietScheduleItemRec> items = Items(week.ScheduleID);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_STREQ(items[0].FoodName, "RICE");
  EXPECT_EQ(std::to_string(items[0].DayNo), keptDay);
  // Day 2 was seeded with lunch and day 1 with breakfast. A matching pair shows that the item left
  // is an untouched one of the two.
  EXPECT_EQ(items[0].MealType, keptDay == "2" ? kLunch : kBreakfast);
}

TEST_F(DietScheduleEditTest, PasteAndSearchLandOnTheCataloguesFood) {
  const DietScheduleRec week = AddSchedule("Week", 7, false);
  WORD emptySub = 0;
  const WORD emptyGroup = AddGroup("ZZ EMPTY FOODS", "NOTHING", emptySub);
  // The flag alone does not make an item: with no food filled in, the first paste still answers
  // that the clipboard is empty.
  FoodClipboard.Copied = 1;
  EXPECT_EQ(RunEditor(kScheduleEdit, week,
                      [&](DialogRobot& r) {
                        r.Click(IDC_DIETSCHED_EDIT_PASTE);
                        EXPECT_EQ(Boxes(), std::vector<std::string>{"No item in the clipboard!"});

                        FoodClipboard.Food.FoodGroupID = otherGroup_;
                        FoodClipboard.Food.FoodSubGroupID = otherSub_;
                        std::strcpy(FoodClipboard.Food.FoodName, "RICE");
                        // The size differs from the catalogue's 50 g and no nutrients are set, so
                        // the calories shown after the paste can only come from the catalogue's
                        // own record.
                        FoodClipboard.Food.Size = 1;
                        r.Click(IDC_DIETSCHED_EDIT_PASTE);
                        EXPECT_EQ(Selected(r, IDC_DIETSCHED_EDIT_GROUP), "Zz Other Foods");
                        EXPECT_EQ(Selected(r, IDC_DIETSCHED_EDIT_FOOD), "Rice");
                        // The catalogue's food of 50 g, restated per 100 g.
                        EXPECT_EQ(Text(r, IDC_DIETSCHED_EDIT_CALORIES), "500.00");
                        // 10 g at 500 calories per 100 g is the 50 calories checked at the end.
                        Add(r, nullptr, "10", "3", "Snack");

                        // A subgroup left without foods has nothing to land on.
                        FoodClipboard.Food.FoodGroupID = emptyGroup;
                        FoodClipboard.Food.FoodSubGroupID = emptySub;
                        r.Click(IDC_DIETSCHED_EDIT_PASTE);
                        EXPECT_EQ(Boxes(), std::vector<std::string>{"Open Food Database Failure!"});

                        // Search opens a dialog of its own, so its script is queued before the
                        // click. It leaves the result in the shared SearchResultFood and closes
                        // with OK, setting only the ids and the name the editor needs to find the
                        // food.
                        driver_.QueueDialog([&](DialogRobot& s) {
                          SearchResultFood = FoodRec{};
                          SearchResultFood.FoodGroupID = group_;
                          SearchResultFood.FoodSubGroupID = sub_;
                          std::strcpy(SearchResultFood.FoodName, "OATS");
                          static_cast<CDialog&>(s.Dialog()).EndDialog(IDOK);
                        });
                        r.Click(IDC_DIETSCHED_EDIT_SEARCH);
                        EXPECT_EQ(Selected(r, IDC_DIETSCHED_EDIT_GROUP), "Zz Test Foods");
                        EXPECT_EQ(Selected(r, IDC_DIETSCHED_EDIT_FOOD), "Oats");
                        r.Click(IDOK);
                      }),
            IDOK);
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  // OK in edit mode closes the editor without creating another schedule.
  EXPECT_EQ(Schedules().size(), 1u);
  const std::vector<DietScheduleItemRec> items = Items(week.ScheduleID);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].FoodGroupID, otherGroup_);
  EXPECT_EQ(items[0].MealType, 4);
  EXPECT_NEAR(items[0].Calories, 50, 0.001);
}

// Fills the editor with wide content and checks that no text is cut off. The picture is saved for
// a person to look at and is not compared with anything.
TEST_F(DietScheduleEditTest, PictureWithLongNamesAndLargeNumbers) {
  const DietScheduleRec plan = AddSchedule("Mediterranean summer weeks", 28, false);
  AddFood(group_, sub_, "WHOLE GRAIN OATMEAL, RAISINS", 100, kGrams,
          {12345.67f, 987.65f, 876.54f, 765.43f, 9654.32f, 543.21f, 432.1f, 3210.98f, 21098.76f});
  const char* names[] = {"WHOLE GRAIN OATMEAL, RAISINS", "SKIMMED MILK PASTEURISED", "ESPRESSO WITH CREAM AND SUGAR",
                         "BANANA"};
  WORD day = 20;
  // Only the first name is in the catalogue; items carry their own name and nutrients. The days
  // run from 20 to 23, within the period of 28.
  for (const char* name : names) {
    DietScheduleItemRec item{};
    item.ScheduleID = plan.ScheduleID;
    std::strcpy(item.FoodName, name);
    item.FoodGroupID = group_;
    item.FoodSubGroupID = sub_;
    item.DayNo = day++;
    item.MealType = kDinner;
    item.Quantity = 1234.5f;
    item.Units = kOz;
    item.Calories = 98765.43f;
    item.Carbohydrates = 12345.67f;
    item.Sodium = 23456.78f;
    ASSERT_TRUE(theDataManager.UserDatabase.InsertDietScheduleItem(&item)) << theDataManager.ErrorText;
  }
  RunEditor(kScheduleEdit, plan, [&](DialogRobot& r) {
    Pick(r, "Zz Test Foods", "Whole Grain Oatmeal, Raisins");
    // Pounds make the figures wider still: at 12345.67 calories in 100 g, one pound comes to about
    // 56,000.
    r.ChooseComboText(IDC_DIETSCHED_EDIT_UNIT, "lbs");
    r.ChooseComboText(IDC_DIETSCHED_EDIT_MEAL_TYPE, "BreakFast");
    r.Dialog().SetDlgItemText(IDC_DIETSCHED_EDIT_DAY, "28");
    r.ClickListItem(IDC_DIETSCHED_EDIT_LIST, 2);
    // On Linux this link points to the running program, so the picture lands beside the test
    // binary whatever the working directory is.
    const std::filesystem::path png =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / "diet_schedule_edit.png";
    EXPECT_TRUE(Driver::SaveWindowPng(r.Dialog(), png.string()));
    EXPECT_EQ(Driver::ClippedTexts(r.Dialog()), std::vector<std::string>{});
  });
}

}  // namespace
}  // namespace tv::test
