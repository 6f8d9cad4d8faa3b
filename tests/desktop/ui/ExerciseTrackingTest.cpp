// The exercise tracking dialog and its edit dialog through the test driver, on a seeded plan with
// its own exercises and an exercise set: the calories a row gets at the day's weight, merged
// rows, exercise sets, editing at the row's rate, deleting, the refusals that write nothing, and
// the day's summary following every change.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/data/RecordLists.h"
#include "desktop/ui/ExerciseTracking.h"
#include "desktop/ui/PageFrame.h"
#include "desktop/ui/Search.h"
#include "desktop/ui/SharedState.h"
#include "desktop/ui/Templates.h"
#include "tests/desktop/data/DayRowTexts.h"
#include "tests/desktop/data/ExerciseCalorieCases.h"
#include "tests/desktop/ui/CatalogSeed.h"
#include "tests/desktop/ui/ShellFixture.h"

namespace tv::test {
namespace {

using mfc::test::DialogRobot;
using mfc::test::Driver;

// The day under test, written as year, month and day digits. The summary, the logged rows and
// TrackingDay have to agree on it, or the dialog would show another day.
constexpr DWORD kDay = 20260514;
// The day's weight in kilograms; a row's calories are this times the calories per kilogram.
constexpr float kWeight = 72.5f;

using Texts = std::vector<std::string>;

// Seeds a plan with its own daily database, one day with a weight, two catalogue exercises and an
// exercise set. Track runs the dialog on that day. StoredRows and Burnt then read the rows and the
// day's total from the database, so a test can compare them with what the dialog showed.
class ExerciseTrackingTest : public ShellTest {
 protected:
  // Done in SetUp and not in a constructor because ASSERT macros return from the function they
  // stand in, which a constructor does not allow. A fatal failure here also keeps the test body
  // from running on half a seed.
  void SetUp() override {
    RegisterShellTemplates();
    ResetSharedState();
    SeedUserAndPlan();
    CNoxRecordset users;
    ASSERT_TRUE(theDataManager.UserDatabase.SelectUserProfile(users, 0));
    ASSERT_TRUE(theDataManager.UserDatabase.RsToVar(users, &theDataManager.CurrentUser));
    CNoxRecordset plans;
    ASSERT_TRUE(theDataManager.UserDatabase.SelectProgram(plans, 0));
    ASSERT_TRUE(theDataManager.UserDatabase.RsToVar(plans, &theDataManager.CurrentPlan));
    // The daily database is named after the plan's id, for instance DailyDB7 for plan 7, so the
    // plan has to be loaded first.
    const std::string dailyName = "DailyDB" + std::to_string(theDataManager.CurrentPlan.ProgramID);
    ASSERT_TRUE(theDataManager.ChangeDailyDatabase(dailyName.c_str())) << theDataManager.ErrorText;
    // The day's summary row, whose burnt calories the tests expect to follow every add, edit and
    // delete.
    DailySummaryRec day;
    day.SumyProgramID = theDataManager.CurrentPlan.ProgramID;
    day.SumyDate = kDay;
    day.SumyActivityLevel = 1;
    day.SumyCurrentWeight = kWeight;
    ASSERT_TRUE(daily().InsertDailySummary(day)) << theDataManager.ErrorText;
    // The dialog is constructed without arguments and takes its day and weight from this shared
    // state, so both are set before Track runs.
    TrackingDay = kDay;
    TrackingDayWeight = kWeight;

    // Starts with id 0; the id it carries after the insert is what links the subgroup to it.
    ExerciseGroupRec group{0, "TEST GROUP"};
    ASSERT_TRUE(exer().InsertExerciseGroup(group)) << theDataManager.ErrorText;
    ExerciseSubGroupRec subGroup{group.ExerciseGroupID, 0, "OUTDOOR"};
    ASSERT_TRUE(exer().InsertExerciseSubGroup(subGroup)) << theDataManager.ErrorText;
    // Calories per kg for TimeUnit minutes.
    walk_ = Exercise(group, subGroup, "BRISK WALK", 15, 0.5f);
    // A time unit of zero, for the refusal of an exercise that has no rate to work with.
    stale_ = Exercise(group, subGroup, "STALE ROW", 0, 0.5f);
    ExerciseSuitRec set{0, "Morning Mix"};
    ASSERT_TRUE(exer().InsertExerciseSuit(set)) << theDataManager.ErrorText;
    // The third number is the calories per kilogram for the item's whole time, not for a time
    // unit. At 72.5 kg Rowing burns 7.25 and Running 14.50. Neither is seeded as a catalogue
    // exercise, so the set's own figures have to be used.
    for (const auto& [name, minutes, perKg] : {std::tuple{"ROWING", 10.0f, 0.1f}, std::tuple{"RUNNING", 20.0f, 0.2f}}) {
      ExerciseSuitItemRec item{};
      item.SuitID = set.SuitID;
      item.ExerciseGroupID = group.ExerciseGroupID;
      item.ExerciseSubGroupID = subGroup.ExerciseSubGroupID;
      std::snprintf(item.ExerciseName, sizeof item.ExerciseName, "%s", name);
      item.TimeSpent = minutes;
      item.CaloriesBurnt = perKg;
      ASSERT_TRUE(exer().InsertExerciseSuitItem(item)) << theDataManager.ErrorText;
    }
  }

  static CDailyDB& daily() { return theDataManager.DailyDatabase; }
  static CExerDB& exer() { return theDataManager.ExerciseDatabase; }

  static ExerciseRec Exercise(const ExerciseGroupRec& group, const ExerciseSubGroupRec& subGroup, const char* name,
                              WORD timeUnit, float calories) {
    return SeedExercise(group.ExerciseGroupID, subGroup.ExerciseSubGroupID, name, timeUnit, calories);
  }

  // A row of the day written through the data layer, as an earlier session would have left it.
  static void LogRow(const char* name, float minutes, float calories) {
    DailyExerRec row{};
    row.ExerProgramID = theDataManager.CurrentPlan.ProgramID;
    row.ExerDate = kDay;
    // Fixed group and subgroup ids, as the tests tell logged rows apart by name.
    row.ExerExerciseGroupID = 1;
    row.ExerExerciseSubGroupID = 1;
    std::snprintf(row.ExerExerciseName, sizeof row.ExerExerciseName, "%s", name);
    row.ExerTimeSpent = minutes;
    row.ExerCaloriesBurnt = calories;
    ASSERT_TRUE(daily().AddDailyExer(row)) << theDataManager.ErrorText;
  }

  // "NAME/minutes/calories" of each stored row of the day.
  static std::vector<std::string> StoredRows() {
    return ExerciseRowTexts(daily(), theDataManager.CurrentPlan.ProgramID, kDay);
  }

  // The burnt calories kept in the day's summary, read anew from the database on each call. This
  // is the stored total, not a sum made here, so it shows whether a change to the rows reached the
  // summary.
  static float Burnt() {
    CNoxRecordset rs;
    DailySummaryRec day;
    EXPECT_TRUE(daily().SelectDailySummary(rs, theDataManager.CurrentPlan.ProgramID, kDay));
    EXPECT_TRUE(daily().RsToVar(rs, day, true));
    return day.SumyCaloriesBurnt;
  }

  // "Name|calories|minutes" of each row the list shows.
  static std::vector<std::string> ListRows(DialogRobot& r) {
    // Calories come before minutes here, the other way round from StoredRows, and the minutes have
    // one decimal instead of two.
    auto* list = static_cast<CListCtrl*>(r.Item(IDC_EXTRACK_LIST));
    std::vector<std::string> rows;
    for (int i = 0; i < list->GetItemCount(); ++i) {
      rows.push_back(list->GetItemText(i, 0) + "|" + list->GetItemText(i, 1) + "|" + list->GetItemText(i, 2));
    }
    return rows;
  }

  // Answers the boxes of the whole test so far and does not clear them. A message checked inside a
  // script is therefore expected again after it, unless ClearMessageBoxes was called in between.
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : driver_.MessageBoxes()) texts.push_back(box.text);
    return texts;
  }

  // Runs the tracking dialog under `script`, which ends with the dialog still open; OK closes it.
  void Track(const mfc::test::DialogScript& script) {
    HEXERTRACKIN dialog;
    driver_.RunModal(dialog, [&](DialogRobot& r) {
      script(r);
      r.Click(IDOK);
    });
    EXPECT_TRUE(driver_.Errors().empty());
  }

  // Chooses the exercise through the three lists, as the user would.
  static void ChooseExercise(DialogRobot& r, const char* item) {
    // From the outside in, since each list is filled for the choice made in the one before it.
    r.ChooseComboText(IDC_EXTRACK_GROUP, "Test Group");
    r.ChooseComboText(IDC_EXTRACK_SUBGROUP, "Outdoor");
    r.ChooseComboText(IDC_EXTRACK_ITEM, item);
  }
  // Empties the box first, so that a second call in the same dialog does not build on the minutes
  // typed before.
  static void TypeTime(DialogRobot& r, const char* minutes) {
    r.Dialog().SetDlgItemText(IDC_EXTRACK_TIME, "");
    r.TypeText(IDC_EXTRACK_TIME, minutes);
  }
  // What the group, subgroup and exercise boxes show, for checking where paste has put them.
  static Texts Chosen(DialogRobot& r) {
    return {Text(r, IDC_EXTRACK_GROUP), Text(r, IDC_EXTRACK_SUBGROUP), Text(r, IDC_EXTRACK_ITEM)};
  }

  // The catalogue rows as seeded. walk_ burns 0.5 calories per kilogram in 15 minutes; its ids
  // also tell a test where to put further exercises.
  ExerciseRec walk_{};
  ExerciseRec stale_{};
};

TEST_F(ExerciseTrackingTest, AnExerciseBurnsWeightTimesCaloriesPerTimeUnitAndAddingItAgainMergesTheRows) {
  Track([&](DialogRobot& r) {
    ChooseExercise(r, "Brisk Walk");
    TypeTime(r, "40");
    r.Click(IDC_EXTRACK_ADD);
    // 72.5 kg x 0.5 Cal per kg x 40 min / 15 min
    EXPECT_EQ(ListRows(r), Texts{"Brisk Walk|96.67|40.0"});
    // The same exercise again: 72.5 x 0.5 x 20 / 15 = 48.33 more, which with 96.67 makes 145.00
    // for 60 minutes in a single row.
    TypeTime(r, "20");
    r.Click(IDC_EXTRACK_ADD);
    EXPECT_EQ(ListRows(r), Texts{"Brisk Walk|145.00|60.0"});
  });
  EXPECT_EQ(BoxTexts(), Texts{});
  EXPECT_EQ(StoredRows(), Texts{"BRISK WALK/60.00/145.00"});
  // The tolerance is half of the last decimal the day keeps.
  EXPECT_NEAR(Burnt(), 145, 0.005);
}

// What the dialog stores for an exercise is what the data layer's row rule gives, and what the same
// exercise logged from a set would burn, for either unit of weight.
TEST_F(ExerciseTrackingTest, AnExercisesRowBurnsWhatTheSameMinutesInASetWouldAtTheDaysWeight) {
  // Only the ids are filled in, which is all that seeding into the fixture's own subgroup needs.
  ExerciseGroupRec group{};
  ExerciseSubGroupRec subGroup{};
  group.ExerciseGroupID = walk_.ExerciseGroupID;
  subGroup.ExerciseSubGroupID = walk_.ExerciseSubGroupID;
  for (const ExerciseCalorieCase& c : kExerciseCalorieCases) Exercise(group, subGroup, c.name, c.timeUnit, c.calories);
  Track([&](DialogRobot& r) {
    for (const ExerciseCalorieCase& c : kExerciseCalorieCases) {
      // Unit and weight change between adds in one open dialog, so the expected calories come out
      // only if the weight is read when a row is added. The unit must make no difference to what
      // is stored, as the weight is given in kilograms either way.
      theDataManager.CurrentUser.Units = c.pounds ? 0 : 1;
      TrackingDayWeight = CaseWeightKg(c);
      ChooseExercise(r, c.shown);
      TypeTime(r, c.minutes);
      r.Click(IDC_EXTRACK_ADD);
    }
  });
  EXPECT_EQ(BoxTexts(), Texts{});
  // The day keeps calories to two decimals.
  const auto cents = [](float calories) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(calories));
    return std::string(text);
  };
  for (const ExerciseCalorieCase& c : kExerciseCalorieCases) {
    SCOPED_TRACE(c.name);
    std::vector<DailyExerRec> rows;
    ASSERT_TRUE(datalayer::ReadDailyExer(theDataManager.CurrentPlan.ProgramID, kDay, c.name, rows));
    // One row for each name: a name that appeared twice in the table would have been merged and
    // its minutes added up.
    ASSERT_EQ(rows.size(), 1u);
    const double minutes = std::strtod(c.minutes, nullptr);
    float perKg = 0;
    float row = 0;
    ASSERT_TRUE(ExerciseSetItemCalories(CaseExercise(c), minutes, perKg));
    ASSERT_TRUE(ExerciseRowCalories(CaseExercise(c), static_cast<float>(minutes), CaseWeightKg(c), row));
    // Checked in two ways: against the row rule directly, and against the set rule's calories per
    // kilogram times the weight. Both have to agree to the second decimal, or the same minutes
    // would burn differently depending on how they were logged.
    EXPECT_EQ(cents(rows[0].ExerCaloriesBurnt), cents(row));
    EXPECT_EQ(cents(rows[0].ExerCaloriesBurnt), cents(CaseWeightKg(c) * perKg));
  }
}

TEST_F(ExerciseTrackingTest, MinutesTypedWithADecimalPointAreStoredAsTyped) {
  Track([&](DialogRobot& r) {
    ChooseExercise(r, "Brisk Walk");
    // Typed key by key, unlike the pasted texts elsewhere, so the box has to let the decimal point
    // through.
    TypeTime(r, "12.5");
    EXPECT_EQ(Text(r, IDC_EXTRACK_TIME), "12.5");
    r.Click(IDC_EXTRACK_ADD);
  });
  EXPECT_EQ(BoxTexts(), Texts{});
  // 72.5 kg x 0.5 Cal per kg x 12.5 min / 15 min
  EXPECT_EQ(StoredRows(), Texts{"BRISK WALK/12.50/30.21"});
}

TEST_F(ExerciseTrackingTest, AddRefusalsWriteNothing) {
  struct Case {
    const char* item;  // none: an exercise set chosen instead
    const char* minutes;
    const char* message;
  };
  // The time must be a number, not negative and not out of range. Twenty zeros after a one still
  // read as a number, but are refused like the text that is none. The last two cases have a good
  // time and fail on the exercise instead.
  const Case cases[] = {
      {"Brisk Walk", "", "Invaid Time Spent!"},
      {"Brisk Walk", "4x", "Invaid Time Spent!"},
      {"Brisk Walk", "-30", "Invaid Time Spent!"},
      {"Brisk Walk", "100000000000000000000", "Invaid Time Spent!"},
      {"Stale Row", "30", "Invalid TimeUnit Value!"},
      {nullptr, "30", "Please select Exercise item first!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message + std::string(" / ") + c.minutes);
    // BoxTexts keeps adding up over the test; without this the second case would also see the
    // first one's message.
    driver_.ClearMessageBoxes();
    Track([&](DialogRobot& r) {
      if (c.item) {
        ChooseExercise(r, c.item);
      } else {
        // Choosing a set leaves no single exercise chosen, so Add has nothing to log although a
        // time is given.
        r.ChooseComboText(IDC_EXTRACK_SET, "Morning Mix");
      }
      // Set as pasted text.
      r.Dialog().SetDlgItemText(IDC_EXTRACK_TIME, c.minutes);
      r.Click(IDC_EXTRACK_ADD);
    });
    EXPECT_EQ(BoxTexts(), Texts{c.message});
  }
  // Checked once after all the cases: a row written by any of them would still be in the day.
  EXPECT_EQ(StoredRows(), Texts{});
  EXPECT_NEAR(Burnt(), 0, 0.005);
}

TEST_F(ExerciseTrackingTest, PasteAndSearchPositionTheListsOnTheirExercise) {
  ExerciseClipboard.Copied = 1;  // a clipboard that says copied but holds nothing
  // Still logged as itself when the catalogue no longer holds it.
  ExerciseRec ghost{9999, 1, "GHOST RUN", 10, 1.0f};
  Track([&](DialogRobot& r) {
    EXPECT_TRUE(r.Item(IDC_EXTRACK_PASTE)->IsWindowEnabled());
    r.Click(IDC_EXTRACK_PASTE);
    EXPECT_EQ(BoxTexts(), Texts{"No item in the clipboard!"});

    // The clipboard is filled while the dialog is open, so the click on Paste has to read it at
    // that moment.
    ExerciseClipboard.Exercise = walk_;
    // Choosing a set first disables the time box; the paste has to bring the dialog back to a
    // single exercise and enable the box again.
    r.ChooseComboText(IDC_EXTRACK_SET, "Morning Mix");
    r.Click(IDC_EXTRACK_PASTE);
    EXPECT_EQ(Chosen(r), (Texts{"Test Group", "Outdoor", "Brisk Walk"}));
    EXPECT_TRUE(r.Item(IDC_EXTRACK_TIME)->IsWindowEnabled());
    TypeTime(r, "15");
    r.Click(IDC_EXTRACK_ADD);

    // Stands in for the user's search: it puts the result where the tracking dialog picks it up
    // and closes with OK. The cast throws if another kind of dialog was opened.
    driver_.QueueDialog([&](DialogRobot& search) {
      EXPECT_EQ(dynamic_cast<HSEARCH&>(search.Dialog()).Kind(), kSearchExercises);
      SearchResultExercise = ghost;
      static_cast<CDialog&>(search.Dialog()).EndDialog(IDOK);
    });
    r.Click(IDC_EXTRACK_SEARCH);
    // The lists cannot show an exercise the catalogue lacks, yet the box must not be left blank.
    EXPECT_NE(Text(r, IDC_EXTRACK_ITEM), "");
    TypeTime(r, "10");
    r.Click(IDC_EXTRACK_ADD);
  });
  EXPECT_EQ(BoxTexts(), Texts{"No item in the clipboard!"});
  // 72.5 x 0.5 x 15 / 15 = 36.25 for the walk and 72.5 x 1.0 x 10 / 10 = 72.50 for the other. The
  // second row carries the searched name, not that of an exercise the lists happen to hold.
  EXPECT_EQ(StoredRows(), (Texts{"BRISK WALK/15.00/36.25", "GHOST RUN/10.00/72.50"}));
}

TEST_F(ExerciseTrackingTest, AnExerciseSetIsLoggedAtTheDaysWeight) {
  Track([&](DialogRobot& r) {
    r.Click(IDC_EXTRACK_ADD_SET);
    EXPECT_EQ(BoxTexts(), Texts{"Please select Exercise item first!"});
    r.ChooseComboText(IDC_EXTRACK_SET, "Morning Mix");
    // The items of a set bring their own minutes, so there is no time to type.
    EXPECT_FALSE(r.Item(IDC_EXTRACK_TIME)->IsWindowEnabled());
    r.Click(IDC_EXTRACK_ADD_SET);
    EXPECT_EQ(ListRows(r), (Texts{"Rowing|7.25|10.0", "Running|14.50|20.0"}));
  });
  EXPECT_EQ(BoxTexts(), Texts{"Please select Exercise item first!"});
  EXPECT_EQ(StoredRows(), (Texts{"ROWING/10.00/7.25", "RUNNING/20.00/14.50"}));
  // 7.25 + 14.50 = 21.75.
  EXPECT_NEAR(Burnt(), 21.75, 0.005);
}

TEST_F(ExerciseTrackingTest, EditChangesTimeAndCaloriesAtTheRowsRate) {
  // 150 calories in 30 minutes is a rate of 5 a minute, so 45 minutes make 225.
  LogRow("SWIMMING", 30, 150);
  LogRow("YOGA", 0, 20);  // no minutes: its calories count as one minute's
  Track([&](DialogRobot& r) {
    EXPECT_EQ(ListRows(r), (Texts{"Swimming|150.00|30.0", "Yoga|20.00|0.0"}));
    r.ClickListItem(IDC_EXTRACK_LIST, 0);
    driver_.QueueDialog([&](DialogRobot& e) {
      EXPECT_EQ(Text(e, IDC_EXEDIT_NAME), "SWIMMING");
      EXPECT_EQ(Text(e, IDC_EXEDIT_CALORIES), "150.00");
      EXPECT_EQ(Text(e, IDC_EXEDIT_TIME), "30.00");
      e.TypeText(IDC_EXEDIT_TIME, "45");
      // Calculate shows the new calories and leaves the edit dialog open; nothing is saved until
      // OK.
      e.Click(IDC_EXEDIT_CALCULATE);
      EXPECT_EQ(Text(e, IDC_EXEDIT_CALORIES), "225.00");
      e.Click(IDOK);
    });
    r.Click(IDC_EXTRACK_EDIT);
    r.ClickListItem(IDC_EXTRACK_LIST, 1);
    driver_.QueueDialog([&](DialogRobot& e) {
      // OK without Calculate first: the calories must still follow the new time, 20 x 3 = 60.
      e.TypeText(IDC_EXEDIT_TIME, "3");
      e.Click(IDOK);
    });
    r.Click(IDC_EXTRACK_EDIT);
    EXPECT_EQ(ListRows(r), (Texts{"Swimming|225.00|45.0", "Yoga|60.00|3.0"}));
    // The remembered row went with the edit.
    r.Click(IDC_EXTRACK_EDIT);
  });
  EXPECT_EQ(BoxTexts(), Texts{"Please select one item first."});
  EXPECT_EQ(StoredRows(), (Texts{"SWIMMING/45.00/225.00", "YOGA/3.00/60.00"}));
  // 225 + 60 = 285, the day's total after both edits.
  EXPECT_NEAR(Burnt(), 285, 0.005);
}

TEST_F(ExerciseTrackingTest, EditRefusesATimeThatIsNoNumberAndWritesNothing) {
  LogRow("SWIMMING", 30, 150);
  Track([&](DialogRobot& r) {
    r.ClickListItem(IDC_EXTRACK_LIST, 0);
    driver_.QueueDialog([&](DialogRobot& e) {
      // Both buttons check the time. OK must keep the dialog open on a refusal, as the lines after
      // the loop still read it and cancel it.
      for (int button : {IDC_EXEDIT_CALCULATE, IDOK}) {
        e.Dialog().SetDlgItemText(IDC_EXEDIT_TIME, "4x");
        e.Click(button);
      }
      // The refused time must not have changed the calories shown.
      EXPECT_EQ(Text(e, IDC_EXEDIT_CALORIES), "150.00");
      e.Click(IDCANCEL);
    });
    r.Click(IDC_EXTRACK_EDIT);
  });
  EXPECT_EQ(BoxTexts(), (Texts{"Invaid Time Spent!", "Invaid Time Spent!"}));
  EXPECT_EQ(StoredRows(), Texts{"SWIMMING/30.00/150.00"});
  EXPECT_NEAR(Burnt(), 150, 0.005);
}

TEST_F(ExerciseTrackingTest, DeleteAsksAndTakesTheRowOutOfTheDay) {
  LogRow("SWIMMING", 30, 150);
  LogRow("YOGA", 10, 20);
  Track([&](DialogRobot& r) {
    // Nothing is chosen yet, so the first box asks for a row and takes none of the queued answers.
    r.Click(IDC_EXTRACK_DELETE);
    r.ClickListItem(IDC_EXTRACK_LIST, 1);
    // One answer for each of the next two clicks, in that order: the first keeps the row and the
    // second deletes it.
    driver_.AnswerMessageBoxes({IDNO, IDYES});
    r.Click(IDC_EXTRACK_DELETE);
    EXPECT_EQ(ListRows(r).size(), 2u);
    // Asks again without a new choice, so answering No must leave the row selected.
    r.Click(IDC_EXTRACK_DELETE);
    EXPECT_EQ(ListRows(r), Texts{"Swimming|150.00|30.0"});
  });
  const auto& boxes = driver_.MessageBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, "Select the item you want to delete");
  EXPECT_EQ(boxes[1].text, "Are you sure to delete this daily exercise item?");
  EXPECT_EQ(boxes[1].caption, "Trimvantage Version 4.1");
  EXPECT_EQ(boxes[1].buttons, static_cast<UINT>(MB_YESNO));
  EXPECT_EQ(StoredRows(), Texts{"SWIMMING/30.00/150.00"});
  // 150 + 20 less the deleted 20.
  EXPECT_NEAR(Burnt(), 150, 0.005);
}

TEST_F(ExerciseTrackingTest, PicturesOfALongDayShowEveryTextWhole) {
  // Gives the dialog a place of 714 by 470.
  PageRect = CRect(4, 60, 718, 530);
  ExerciseGroupRec group{0, "CONDITIONING AND CIRCUIT WORK"};
  ASSERT_TRUE(exer().InsertExerciseGroup(group)) << theDataManager.ErrorText;
  ExerciseSubGroupRec subGroup{group.ExerciseGroupID, 0, "HIGH INTENSITY INTERVAL MIXES"};
  ASSERT_TRUE(exer().InsertExerciseSubGroup(subGroup)) << theDataManager.ErrorText;
  // Sets the exercise and the copied flag together, so Paste can fill the three lists with the
  // longest names.
  ExerciseClipboard = {Exercise(group, subGroup, "MOUNTAIN BIKING STEEP UPHILLS", 60, 0.75f), 1};
  ExerciseSuitRec set{0, "Saturday Long Endurance Block"};
  ASSERT_TRUE(exer().InsertExerciseSuit(set)) << theDataManager.ErrorText;
  // Long names and wide numbers written straight into the day, to strain the list's columns and
  // the edit dialog's boxes.
  LogRow("MOUNTAIN BIKING STEEP UPHILLS", 999.5f, 12345.67f);
  LogRow("CROSS COUNTRY SKIING, RACING", 240, 3890.25f);
  LogRow("SWIMMING, BUTTERFLY", 45, 733.5f);
  LogRow("O'BRIEN'S STAIR CLIMB", 12, 98.4f);

  // Answers the texts that do not fit instead of checking them itself; the results are kept and
  // compared after the dialogs have closed.
  const auto picture = [](CWnd& window, const char* name) {
    const std::filesystem::path png = std::filesystem::read_symlink("/proc/self/exe").parent_path() / name;
    EXPECT_TRUE(Driver::SaveWindowPng(window, png.string()));
    return Driver::ClippedTexts(window);
  };
  Texts tracking, edit;
  Track([&](DialogRobot& r) {
    r.Click(IDC_EXTRACK_PASTE);
    TypeTime(r, "90");
    // Chooses the row with the longest name and largest calories, which is also the one the edit
    // dialog then opens on.
    r.ClickListItem(IDC_EXTRACK_LIST, 0);
    tracking = picture(r.Dialog(), "exercise_tracking.png");
    driver_.QueueDialog([&](DialogRobot& e) {
      edit = picture(e.Dialog(), "exercise_edit.png");
      e.Click(IDCANCEL);
    });
    r.Click(IDC_EXTRACK_EDIT);
  });
  EXPECT_EQ(tracking, Texts{});
  EXPECT_EQ(edit, Texts{});
  EXPECT_EQ(BoxTexts(), Texts{});
}

}  // namespace
}  // namespace tv::test
