// The exercise name, insert and edit dialogs through the test driver: the field checks in their
// order, what they hand the page (they store nothing),
// calories per kilogram from a weight in either unit, a no-change edit keeping the stored rate,
// the paste's free name, and pictures.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/ui/ExerciseEdit.h"
#include "desktop/ui/PageFrame.h"
#include "desktop/ui/SharedState.h"
#include "desktop/ui/Templates.h"
#include "tests/desktop/ui/CatalogSeed.h"
#include "tests/desktop/ui/ShellFixture.h"

namespace tv::test {
namespace {

using mfc::test::DialogRobot;
using mfc::test::Driver;
using Texts = std::vector<std::string>;

// Each test sets nameMode_, edited_ or the units, calls Run for one of the three dialogs, and then
// reads the result through Last. The dialogs get their input when they are made, so the state has
// to be set before Run.
class ExerciseDialogsTest : public ShellTest {
 protected:
  ExerciseDialogsTest() {
    StartWithSeededUser(false);

    // The order is fixed: the subgroup record needs the group's id, and AddExercise needs the ids
    // of both.
    group_ = {SeedExerciseGroup("ZZ TEST SPORTS"), "ZZ TEST SPORTS"};
    sub_ = {group_.ExerciseGroupID, SeedExerciseSubGroup(group_.ExerciseGroupID, "RACKET"), "RACKET"};
    squash_ = AddExercise("ZZ SQUASH DOUBLES", 30, 0.1234567f);
  }

  // Reads the exercise back after seeding, so the tests compare with what the database holds. The
  // lookup goes by name alone, so the name must be unique in the catalogue.
  ExerciseRec AddExercise(const char* name, WORD minutes, float perKg) {
    ExerciseRec rec = SeedExercise(group_.ExerciseGroupID, sub_.ExerciseSubGroupID, name, minutes, perKg);
    CNoxRecordset rs;
    EXPECT_TRUE(theDataManager.ExerciseDatabase.SelectExerciseByName(rs, name));
    EXPECT_TRUE(theDataManager.ExerciseDatabase.RsToVar(rs, rec));
    return rec;
  }

  // 0 is pounds and 1 is kilograms, as the "Lb" and "Kg" labels in the tests show. It changes only
  // the user in memory.
  static void SetUnits(WORD units) { theDataManager.CurrentUser.Units = units; }

  Texts Boxes() { return ShellTest::Boxes("Error!"); }

  // Each dialog made as the page makes it: the name dialog in nameMode_, the insert dialog under
  // the group and subgroup shown, the edit dialog with edited_.
  template <typename Dialog>
  std::unique_ptr<Dialog> Make() const {
    // The choice is made at compile time because the three constructors take different arguments;
    // with a plain if, each branch would have to compile for each dialog.
    if constexpr (std::is_same_v<Dialog, HEXEREDIT>) {
      return std::make_unique<Dialog>(nameMode_);
    } else if constexpr (std::is_same_v<Dialog, HEXERINSERT>) {
      return std::make_unique<Dialog>(group_, sub_);
    } else {
      return std::make_unique<Dialog>(edited_);
    }
  }

  // Runs the dialog, which stays readable through Last until the next run.
  template <typename Dialog>
  INT_PTR Run(const mfc::test::DialogScript& script) {
    return RunKept(Make<Dialog>(), script);
  }

  ExerciseGroupRec group_{};
  ExerciseSubGroupRec sub_{};
  int nameMode_ = kNameInsertGroup;
  // Zeroed until a test sets it, so an edit dialog run before that starts from a blank record.
  ExerciseRec edited_{};
  ExerciseRec squash_{};
};

constexpr const char* kIncomplete = "Please make sure the Exercise Information is complete.";
constexpr const char* kBadWeight = "Invalid Weight!";
constexpr const char* kBadCalories = "Invalid Calories value!";
constexpr const char* kBadTime = "Invalid TimeUnit Value!";

// Each row sets one field on top of good values; OK must stay refused with the row's message and
// hand nothing new back.
struct FieldCase {
  int id;
  const char* text;
  const char* message;
};
// A weight of 0 can't serve as a divisor for calories per kilogram. The time goes into a 16-bit
// WORD, so 65536 is one too many, and 0.5 would leave no whole minute.
constexpr FieldCase kFieldCases[] = {
    {IDC_EXEREDIT_CALORIES, "", kIncomplete},  {IDC_EXEREDIT_NAME, "", kIncomplete},
    {IDC_EXEREDIT_TIME, "", kIncomplete},      {IDC_EXEREDIT_WEIGHT, "", kIncomplete},
    {IDC_EXEREDIT_WEIGHT, "abc", kBadWeight},  {IDC_EXEREDIT_WEIGHT, "0", kBadWeight},
    {IDC_EXEREDIT_WEIGHT, "-70", kBadWeight},  {IDC_EXEREDIT_CALORIES, "12x", kBadCalories},
    {IDC_EXEREDIT_TIME, "x", kBadTime},        {IDC_EXEREDIT_TIME, "0", kBadTime},
    {IDC_EXEREDIT_TIME, "0.5", kBadTime},      {IDC_EXEREDIT_TIME, "65536", kBadTime},
};

// Fills the four fields with values OK accepts, so the one field a case overwrites afterwards is
// the only cause of a refusal.
void TypeGood(DialogRobot& r) {
  r.TypeText(IDC_EXEREDIT_NAME, "Tennis");
  r.TypeText(IDC_EXEREDIT_WEIGHT, "70");
  r.TypeText(IDC_EXEREDIT_TIME, "30");
  r.TypeText(IDC_EXEREDIT_CALORIES, "250");
}

TEST_F(ExerciseDialogsTest, InsertAndEditRefuseEachBadFieldWithItsMessage) {
  const ExerciseRec before = squash_;
  for (bool edit : {false, true}) {
    for (const FieldCase& c : kFieldCases) {
      SCOPED_TRACE(testing::Message() << (edit ? "edit " : "insert ") << c.id << " '" << c.text << "'");
      // Set again for each case, so every edit starts from the same stored record.
      edited_ = before;
      const auto script = [&](DialogRobot& r) {
        TypeGood(r);
        r.Dialog().SetDlgItemText(c.id, c.text);
        r.Click(IDOK);
        EXPECT_FALSE(Ended(r));
        EXPECT_EQ(Text(r, c.id), c.text) << "typed text kept";
      };
      // The script leaves the dialog open after the refused OK, and the run must then end as
      // cancelled and not with IDOK.
      EXPECT_EQ(edit ? Run<HEXERITEMEDIT>(script) : Run<HEXERINSERT>(script), IDCANCEL);
      EXPECT_EQ(Boxes(), Texts{c.message});
      const ExerciseRec handed = edit ? Last<HEXERITEMEDIT>().Exercise() : Last<HEXERINSERT>().Exercise();
      const ExerciseRec expected = edit ? before : ExerciseRec{};
      // Compares whole records byte by byte, so a single field written before the refusal is
      // noticed. An edit must hand back its input and an insert a zeroed record.
      EXPECT_EQ(std::memcmp(&handed, &expected, sizeof expected), 0);
    }
  }
  // Several bad fields: the first in the dialog's order is reported.
  Run<HEXERINSERT>([&](DialogRobot& r) {
    r.TypeText(IDC_EXEREDIT_NAME, "Tennis");
    r.TypeText(IDC_EXEREDIT_WEIGHT, "x");
    r.TypeText(IDC_EXEREDIT_TIME, "0");
    r.TypeText(IDC_EXEREDIT_CALORIES, "x");
    r.Click(IDOK);
  });
  // The time and the calories are bad as well, but only the weight is reported, and only once.
  EXPECT_EQ(Boxes(), Texts{kBadWeight});
}

TEST_F(ExerciseDialogsTest, InsertStoresCaloriesPerKilogramOfTheTypedWeight) {
  struct Case {
    WORD units;
    const char* weight;
    const char* calories;
    const char* time;
    double perKg;
    WORD minutes;
  };
  // 150 lb are 68.04 kg, so 300 calories give about 4.41 per kilogram. In the last case both
  // commas group thousands: 5000 / 1000 = 5. The minutes are stored beside the rate and don't
  // enter the division.
  for (const Case& c : {Case{0, "150", "300", "30", 300 / 68.04, 30}, Case{1, "1", "412.5", "45", 412.5, 45},
                        Case{1, "1,000", "5,000", "12", 5.0, 12}}) {
    SCOPED_TRACE(c.weight);
    SetUnits(c.units);
    const INT_PTR result = Run<HEXERINSERT>([&](DialogRobot& r) {
      EXPECT_EQ(Text(r, IDC_EXEREDIT_INSERT_UNIT), c.units == 0 ? "Lb" : "Kg");
      EXPECT_EQ(Text(r, IDC_EXEREDIT_WEIGHT), "1.00");
      // With 29 characters this is the longest name the field takes, and it must come back whole.
      r.TypeText(IDC_EXEREDIT_NAME, "Badminton Singles Match Play!");
      r.TypeText(IDC_EXEREDIT_WEIGHT, c.weight);
      r.TypeText(IDC_EXEREDIT_CALORIES, c.calories);
      r.TypeText(IDC_EXEREDIT_TIME, c.time);
      r.Click(IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(Boxes(), Texts{});
    const ExerciseRec& handed = Last<HEXERINSERT>().Exercise();
    EXPECT_FLOAT_EQ(handed.Calories, static_cast<float>(c.perKg));
    EXPECT_EQ(handed.TimeUnit, c.minutes);
    EXPECT_STREQ(handed.ExerciseName, "Badminton Singles Match Play!");
    EXPECT_EQ(handed.ExerciseGroupID, group_.ExerciseGroupID);
    EXPECT_EQ(handed.ExerciseSubGroupID, sub_.ExerciseSubGroupID);
  }
}

// The rate 0.1234567 per kilogram is shown as 0.12, or per pound as 0.1234567 times 0.4536 =
// 0.056, rounded to 0.06. Working it out again from the rounded text would change it, so an
// untouched rate has to be passed through as stored.
TEST_F(ExerciseDialogsTest, EditShowsTheRateInTheUsersUnitAndKeepsItExactlyWhenLeftAlone) {
  for (WORD units : {WORD{0}, WORD{1}}) {
    SCOPED_TRACE(units);
    SetUnits(units);
    edited_ = squash_;
    // Renamed and retimed, the calories and weight untouched: the stored rate keeps every bit.
    EXPECT_EQ(Run<HEXERITEMEDIT>([&](DialogRobot& r) {
                EXPECT_EQ(Text(r, IDC_EXEREDIT_NAME), "Zz Squash Doubles");
                EXPECT_EQ(Text(r, IDC_EXEREDIT_CALORIES), units == 0 ? "0.06" : "0.12");
                EXPECT_EQ(Text(r, IDC_EXEREDIT_TIME), "30");
                EXPECT_EQ(Text(r, IDC_EXEREDIT_EDIT_UNIT), units == 0 ? "Lb" : "Kg");
                r.TypeText(IDC_EXEREDIT_TIME, "40");
                r.Click(IDOK);
              }),
              IDOK);
    const ExerciseRec& handed = Last<HEXERITEMEDIT>().Exercise();
    // Compares the bits, since a float comparison with a tolerance would let a slightly altered
    // rate pass.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(handed.Calories), std::bit_cast<std::uint32_t>(squash_.Calories));
    EXPECT_EQ(handed.TimeUnit, 40);
    EXPECT_STREQ(handed.ExerciseName, "Zz Squash Doubles");
    EXPECT_EQ(handed.ExerciseGroupID, squash_.ExerciseGroupID);
    // The second edit starts from the result of the first, as it would after the page had taken it
    // over.
    edited_ = handed;
    // A new rate is per kilogram of the weight it was typed for.
    Run<HEXERITEMEDIT>([&](DialogRobot& r) {
      r.TypeText(IDC_EXEREDIT_CALORIES, "9.072");
      r.TypeText(IDC_EXEREDIT_WEIGHT, "2");
      r.Click(IDOK);
    });
    // For 2 lb, which are 0.9072 kg, 9.072 calories make 10 per kilogram; for 2 kg they make
    // 4.536.
    EXPECT_FLOAT_EQ(Last<HEXERITEMEDIT>().Exercise().Calories, units == 0 ? 10.0f : 4.536f);
  }
  EXPECT_EQ(Boxes(), Texts{});
}

TEST_F(ExerciseDialogsTest, NamesLongerThanTheirRecordAreCutAsTheyAreTyped) {
  constexpr char kLong[] = "Circuit Training With Kettlebells";  // 33 characters
  std::vector<std::string> shown;
  // Makes a script for one field. The id is captured by value because the parameter is gone by the
  // time the script runs, while shown outlives all three runs.
  const auto type = [&](int id) {
    return [&shown, id, &kLong](DialogRobot& r) {
      r.TypeText(id, kLong);
      std::string text;
      r.Dialog().GetDlgItemText(id, text);
      shown.push_back(text);
      r.Click(IDCANCEL);
    };
  };
  Run<HEXEREDIT>(type(IDC_EXERNAME_NAME));
  Run<HEXERINSERT>(type(IDC_EXEREDIT_NAME));
  Run<HEXERITEMEDIT>(type(IDC_EXEREDIT_NAME));
  // The 33 typed characters are cut to 29 in all three dialogs, before OK has any part in it.
  EXPECT_EQ(shown, std::vector<std::string>(3, "Circuit Training With Kettleb"));
}

TEST_F(ExerciseDialogsTest, NameDialogPromptsByModeStartsEmptyAndHandsTheNameBack) {
  struct Case {
    int mode;
    const char* prompt;
  };
  // The number picks only the prompt; the empty start, the refusal and the cut are the same in
  // each mode.
  for (const Case& c : {Case{1, "Insert Exercise Group:"}, Case{2, "Rename Exercise Group Name:"},
                        Case{3, "Insert Exercise Subgroup:"}, Case{4, "Rename Exercise Subgroup Name:"},
                        Case{7, "Input New Exercise Name:"}}) {
    SCOPED_TRACE(c.mode);
    nameMode_ = c.mode;
    const INT_PTR result = Run<HEXEREDIT>([&](DialogRobot& r) {
      EXPECT_EQ(Text(r, IDC_EXERNAME_PROMPT), c.prompt);
      EXPECT_EQ(Text(r, IDC_EXERNAME_NAME), "");
      // OK on the empty name must be refused and leave the dialog open, so that the name can still
      // be typed in the same run.
      r.Click(IDOK);
      EXPECT_FALSE(Ended(r));
      r.TypeText(IDC_EXERNAME_NAME, "Water Sports And Swimming Pools");
      r.Click(IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(Boxes(), Texts{"Exercise Name cannot be empty, please try again."});
    // 31 characters were typed and the field kept the first 29.
    EXPECT_EQ(Last<HEXEREDIT>().Name(), "Water Sports And Swimming Poo");
  }
}

TEST_F(ExerciseDialogsTest, PasteFillsTheClipboardsExerciseUnderAFreeName) {
  Run<HEXERINSERT>([&](DialogRobot& r) { r.Click(IDC_EXEREDIT_PASTE); });
  EXPECT_EQ(Boxes(), Texts{"No item in the clipboard!"});
  // The name is taken anywhere in the catalogue, not only in the subgroup shown.
  ExerciseClipboard.Exercise = squash_;
  ExerciseClipboard.Copied = 1;
  // A round rate makes the conversion easy to follow: 10 per kilogram is 4.536 per pound, shown as
  // 4.54 for a weight of 1.00.
  ExerciseClipboard.Exercise.Calories = 10;
  SetUnits(0);
  // The stored name is taken, so the first paste adds one dot. That result is inserted below,
  // which makes the second round find both names taken and add another dot.
  for (const char* expected : {"ZZ SQUASH DOUBLES.", "ZZ SQUASH DOUBLES.."}) {
    Run<HEXERINSERT>([&](DialogRobot& r) {
      r.Click(IDC_EXEREDIT_PASTE);
      EXPECT_EQ(Text(r, IDC_EXEREDIT_NAME), expected);
      EXPECT_EQ(Text(r, IDC_EXEREDIT_TIME), "30.00");
      EXPECT_EQ(Text(r, IDC_EXEREDIT_WEIGHT), "1.00");
      EXPECT_EQ(Text(r, IDC_EXEREDIT_CALORIES), "4.54");
      r.Click(IDOK);
    });
    const ExerciseRec handed = Last<HEXERINSERT>().Exercise();
    EXPECT_EQ(handed.TimeUnit, 30);
    EXPECT_STREQ(handed.ExerciseName, expected);
    // What the page does with the dialog's result.
    ASSERT_TRUE(theDataManager.ExerciseDatabase.InsertExercise(handed)) << theDataManager.ErrorText;
  }
  EXPECT_EQ(Boxes(), Texts{});
  // The dots were added to the dialog's copy only; the clipboard keeps the name as it was copied.
  EXPECT_STREQ(ExerciseClipboard.Exercise.ExerciseName, "ZZ SQUASH DOUBLES");

  // A cut exercise whose own subgroup was deleted since is not brought back.
  ASSERT_TRUE(theDataManager.ExerciseDatabase.DeleteExerciseSubGroup(static_cast<short>(squash_.ExerciseGroupID),
                                                                     static_cast<short>(squash_.ExerciseSubGroupID)))
      << theDataManager.ErrorText;
  Run<HEXERINSERT>([&](DialogRobot& r) {
    r.Click(IDC_EXEREDIT_PASTE);
    // A refused paste fills in nothing, so the name box is as blank as when the dialog opened.
    EXPECT_EQ(Text(r, IDC_EXEREDIT_NAME), "");
  });
  EXPECT_EQ(Boxes(), Texts{"Record Not Found!"});
}

TEST_F(ExerciseDialogsTest, PicturesOfTheThreeDialogsWithLongNamesAndNumbers) {
  const auto picture = [](DialogRobot& r, const char* name) {
    const std::filesystem::path png = std::filesystem::read_symlink("/proc/self/exe").parent_path() / name;
    EXPECT_TRUE(Driver::SaveWindowPng(r.Dialog(), png.string()));
    // An empty list means that each text fits its control, which is the part of the picture the
    // test can judge for itself.
    EXPECT_EQ(Driver::ClippedTexts(r.Dialog()), Texts{}) << name;
  };
  SetUnits(0);
  nameMode_ = kNameRenameSubGroup;
  Run<HEXEREDIT>([&](DialogRobot& r) {
    // Typed at the full 29 characters, to show the field at its fullest.
    r.TypeText(IDC_EXERNAME_NAME, "Water Sports And Swimming Poo");
    picture(r, "exercise_name.png");
  });
  ExerciseClipboard.Exercise = AddExercise("CROSS COUNTRY SKIING UPHILL X", 600, 12345.67f);
  Run<HEXERINSERT>([&](DialogRobot& r) {
    r.Click(IDC_EXEREDIT_PASTE);
    // Typed after the paste, because pasting sets the weight to 1.00.
    r.TypeText(IDC_EXEREDIT_WEIGHT, "12,345.67");
    picture(r, "exercise_insert.png");
  });
  edited_ = ExerciseClipboard.Exercise;
  Run<HEXERITEMEDIT>([&](DialogRobot& r) {
    r.TypeText(IDC_EXEREDIT_WEIGHT, "12,345.67");
    picture(r, "exercise_edit.png");
  });
  EXPECT_EQ(Boxes(), Texts{});
}

}  // namespace
}  // namespace tv::test
