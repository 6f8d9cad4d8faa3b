// The food and the exercise catalogue pages as the program shows them, from one table of kinds:
// the in-program clipboard (Copy, Cut and what the kind's tracking dialog can paste afterwards),
// the deletes with everything under them, the refusals, and a picture of each page. What one kind
// alone has (the food in the user's units and its own dialogs; the exercise per kilogram or per
// pound, its name dialog and its edits that keep the stored calories) is tested on that kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/data/ProgramFiles.h"
#include "desktop/ui/DietTracking.h"
#include "desktop/ui/ExerciseEdit.h"
#include "desktop/ui/ExercisePage.h"
#include "desktop/ui/ExerciseTracking.h"
#include "desktop/ui/FoodEdit.h"
#include "desktop/ui/FoodNameDialogs.h"
#include "desktop/ui/FoodPage.h"
#include "desktop/ui/MainDlg.h"
#include "desktop/ui/PageFrame.h"
#include "desktop/ui/SharedState.h"
#include "desktop/ui/Templates.h"
#include "tests/desktop/ui/CatalogSeed.h"
#include "tests/desktop/ui/ShellFixture.h"

namespace tv::test {
namespace {

using mfc::test::DialogRobot;
using mfc::test::Driver;


const Box kSelectFirst{"Error!", "Please select one item first."};

// --- The food catalogue -------------------------------------------------------------------------

// A food of the page's seed: some fat and sodium besides its calories.
FoodRec AddFood(WORD group, WORD sub, const char* name, float size, WORD units, float calories) {
  return SeedFood(group, sub, name, size, units, {calories, 2.5f, 0, 0, 0, 0, 0, 0, 40});
}
// The stored foods of a subgroup (0: of the group; group 0: all), by name.
std::vector<std::string> FoodNames(WORD group, WORD sub) {
  std::vector<std::string> names;
  CNoxRecordset rs;
  EXPECT_TRUE(theDataManager.FoodDatabase.SelectFood(rs, static_cast<short>(group), static_cast<short>(sub)));
  for (const FoodRec& f : ReadAll<FoodRec>(theDataManager.FoodDatabase, rs)) names.push_back(f.FoodName);
  return names;
}
std::vector<std::string> FoodSubs(WORD group) {
  std::vector<std::string> names;
  CNoxRecordset rs;
  EXPECT_TRUE(theDataManager.FoodDatabase.SelectFoodSubGroup(rs, static_cast<short>(group), 0));
  for (const FoodSubGroupRec& s : ReadAll<FoodSubGroupRec>(theDataManager.FoodDatabase, rs)) {
    names.push_back(s.FoodSubGroupName);
  }
  return names;
}
bool FoodGroupExists(WORD group) {
  CNoxRecordset rs;
  EXPECT_TRUE(theDataManager.FoodDatabase.SelectFoodGroup(rs, static_cast<short>(group)));
  return rs.GetRecordCount() > 0;
}
// The stored food converted to the user's units, as the page shows it.
FoodRec ShownFood(WORD group, WORD sub, const char* name) {
  FoodRec f{};
  CNoxRecordset rs;
  EXPECT_TRUE(theDataManager.FoodDatabase.SelectFood(rs, static_cast<short>(group), static_cast<short>(sub), name));
  EXPECT_TRUE(theDataManager.FoodDatabase.RsToVar(rs, f));
  theDataManager.FoodDatabase.ConvertFoodUnits(f, theDataManager.CurrentUser.Units);
  return f;
}

// --- The exercise catalogue ---------------------------------------------------------------------

// The stored exercises of a subgroup (0: of the group), in name order.
std::vector<ExerciseRec> StoredExercises(WORD group, WORD sub) {
  std::vector<ExerciseRec> rows;
  CNoxRecordset rs;
  EXPECT_TRUE(theDataManager.ExerciseDatabase.SelectExercise(rs, static_cast<short>(group), static_cast<short>(sub)));
  rows = ReadAll<ExerciseRec>(theDataManager.ExerciseDatabase, rs);
  return rows;
}
std::vector<std::string> ExerciseNames(WORD group, WORD sub) {
  std::vector<std::string> names;
  for (const ExerciseRec& e : StoredExercises(group, sub)) names.push_back(e.ExerciseName);
  return names;
}
std::vector<std::string> ExerciseSubs(WORD group) {
  std::vector<std::string> names;
  CNoxRecordset rs;
  EXPECT_TRUE(theDataManager.ExerciseDatabase.SelectExerciseSubGroup(rs, static_cast<short>(group), 0));
  for (const ExerciseSubGroupRec& s : ReadAll<ExerciseSubGroupRec>(theDataManager.ExerciseDatabase, rs)) {
    names.push_back(s.ExerciseSubGroupName);
  }
  return names;
}
bool ExerciseGroupExists(WORD group) {
  CNoxRecordset rs;
  EXPECT_TRUE(theDataManager.ExerciseDatabase.SelectExerciseGroup(rs, static_cast<short>(group)));
  return rs.GetRecordCount() > 0;
}

// --- The kinds ----------------------------------------------------------------------------------

// The seed each kind opens on: a group that sorts first with two subgroups, the first with two
// items, the second with none.
struct Seed {
  WORD group = 0;
  WORD first = 0;
  WORD second = 0;
};

struct Kind {
  const char* name;
  int openButton;
  PageKind page;
  int groupList, subList, itemList;
  int copy, cut, editItem, deleteItem, deleteSub, deleteGroup;
  // The field that shows the item's calories, as it reads without an item.
  int calories;
  const char* noCalories;
  void (*seed)(Seed& seed);
  // The seed as the page shows it: the group, both subgroups, both items, with the second item's
  // calories; and both items as stored.
  std::vector<std::string> shownFirst;
  const char* secondSub;
  const char* secondItem;
  const char* secondCalories;
  std::vector<std::string> storedItems;
  // Copy, Cut, Edit and Delete with no item shown.
  std::vector<Box> noItemBoxes;
  const char* askItem;
  const char* askSub;
  const char* askGroup;
  // After "FIRST" was deleted from the second subgroup, which also holds "SECOND": the lists.
  std::vector<std::string> afterItemDelete;

  WORD (*addGroup)(const char* name);
  WORD (*addSub)(WORD group, const char* name);
  // An item with no particular values.
  void (*addItem)(WORD group, WORD sub, const char* name);
  std::vector<std::string> (*items)(WORD group, WORD sub);
  std::vector<std::string> (*subs)(WORD group);
  bool (*groupExists)(WORD group);
  void (*closeCatalogue)();
  WORD (*shownItemGroup)();

  // The kind's clipboard, and whether it holds the first item of the seed as the page keeps it.
  std::string (*clipboardName)();
  float (*clipboardCalories)();
  float secondStoredCalories;
  int (*clipboardCopied)();
  WORD (*clipboardGroup)();
  bool (*clipboardHoldsFirst)(const Seed& seed);
  // The kind's tracking dialog: with `offered` its Paste brings the seed's first item; without,
  // Paste is off.
  void (*tracking)(Driver& driver, bool offered);

  // The picture: an item with long names and numbers in a subgroup of its own.
  void (*addLongItem)(WORD group, WORD sub);
  const char* longSub;
  const char* longSubShown;
  int longField;
  const char* longFieldText;
  const char* picture;
};

const Kind kKinds[] = {
    {
        "food",
        IDC_BTN_FOOD_DATABASE,
        PageKind::kFoodDatabase,
        IDC_FOODDB_GROUP,
        IDC_FOODDB_SUBGROUP,
        IDC_FOODDB_FOOD,
        IDC_FOODDB_COPY,
        IDC_FOODDB_CUT,
        IDC_FOODDB_EDIT_FOOD,
        IDC_FOODDB_DELETE_FOOD,
        IDC_FOODDB_DELETE_SUBGROUP,
        IDC_FOODDB_DELETE_GROUP,
        IDC_FOODDB_CALORIES,
        "0.00",
        [](Seed& s) {
          s.group = SeedFoodGroup("AAA PANTRY");
          s.first = SeedFoodSubGroup(s.group, "DRY GOODS");
          s.second = SeedFoodSubGroup(s.group, "SPICES");
          AddFood(s.group, s.first, "OATMEAL", 1, kOz, 110);
          AddFood(s.group, s.first, "RICE", 2, kItem, 300);
        },
        {"Aaa Pantry", "Dry Goods", "Oatmeal"},
        "Spices",
        "Rice",
        "300.00",
        {"OATMEAL", "RICE"},
        std::vector<Box>(4, kSelectFirst),
        "Are you sure to delete this Food?",
        "Are you sure to delete this Food Subgroup?",
        "Are you sure to delete this Food Group?",
        {"Aaa Pantry", "Dry Goods", "Oatmeal"},  // the group's first subgroup
        SeedFoodGroup,
        SeedFoodSubGroup,
        [](WORD group, WORD sub, const char* name) { AddFood(group, sub, name, 1, kItem, 1); },
        FoodNames,
        FoodSubs,
        FoodGroupExists,
        [] { theDataManager.FoodDatabase.CloseDatabase(); },
        [] { return static_cast<const HFoodDataBase&>(*PageSlot(PageKind::kFoodDatabase)).item().FoodGroupID; },
        [] { return std::string(FoodClipboard.Food.FoodName); },
        [] { return FoodClipboard.Food.Calories; },
        300,
        [] { return FoodClipboard.Copied; },
        [] { return FoodClipboard.Food.FoodGroupID; },
        // The food as shown, in grams.
        [](const Seed& s) {
          const FoodRec oats = ShownFood(s.group, s.first, "OATMEAL");
          return std::memcmp(&FoodClipboard.Food, &oats, sizeof oats) == 0;
        },
        [](Driver& driver, bool offered) {
          HDIETTRACKINGDIETIN diet;
          driver.RunModal(diet, [&](DialogRobot& d) {
            ASSERT_EQ(d.Item(IDC_DIET_PASTE)->IsWindowEnabled() != FALSE, offered);
            if (offered) {
              d.Click(IDC_DIET_PASTE);
              EXPECT_EQ(Text(d, IDC_DIET_GROUP), "Aaa Pantry");
              EXPECT_EQ(Text(d, IDC_DIET_SUBGROUP), "Dry Goods");
              EXPECT_EQ(Text(d, IDC_DIET_FOOD), "Oatmeal");
            }
            d.Click(IDCANCEL);
          });
        },
        [](WORD group, WORD sub) {
          FoodRec f{};
          f.FoodGroupID = group;
          f.FoodSubGroupID = sub;
          std::strcpy(f.FoodName, "WHOLE GRAIN OATS WITH RAISINS");
          f.Size = 1234.5f;
          f.Units = kItem;  // shown as stored, so the long numbers reach the fields
          f.Calories = 98765.43f;
          f.Fat = 1234.5f;
          f.SaturatedFat = 987.65f;
          f.Protein = 4321;
          f.Carbohydrates = 99999;
          f.Fiber = 55.5f;
          f.Sugar = 12345;
          f.Cholesterol = 8888;
          f.Sodium = 77777;
          ASSERT_TRUE(theDataManager.FoodDatabase.InsertFood(f)) << theDataManager.ErrorText;
        },
        "BREAKFAST CEREALS AND GRAINS",
        "Breakfast Cereals And Grains",
        IDC_FOODDB_CALORIES,
        "98765.43",
        "food_page.png",
    },
    {
        "exercise",
        IDC_BTN_EXERCISE_DATABASE,
        PageKind::kExerciseDatabase,
        IDC_EXERDB_GROUP,
        IDC_EXERDB_SUBGROUP,
        IDC_EXERDB_EXERCISE,
        IDC_EXERDB_COPY,
        IDC_EXERDB_CUT,
        IDC_EXERDB_EDIT_EXERCISE,
        IDC_EXERDB_DELETE_EXERCISE,
        IDC_EXERDB_DELETE_SUBGROUP,
        IDC_EXERDB_DELETE_GROUP,
        IDC_EXERDB_CALORIES,
        "",
        [](Seed& s) {
          s.group = SeedExerciseGroup("AAA CARDIO");
          s.first = SeedExerciseSubGroup(s.group, "RUNNING");
          s.second = SeedExerciseSubGroup(s.group, "SWIMMING");
          SeedExercise(s.group, s.first, "JOGGING", 10, 4.4091712f);
          SeedExercise(s.group, s.first, "SPRINT", 1, 0.25f);
        },
        {"Aaa Cardio", "Running", "Jogging"},
        "Swimming",
        "Sprint",
        "0.25",
        {"JOGGING", "SPRINT"},
        {kSelectFirst, kSelectFirst, {"Error!", "Please select one Exercise Item first."},
         {"Error!", "Please select one Exercise Item first."}},
        "Are you sure to delete this Exercise Item?",
        "Are you sure to delete this Exercise Subgroup?",
        "Are you sure to delete this Exercise Group?",
        {"Aaa Cardio", "Swimming", "Second"},  // the same subgroup
        SeedExerciseGroup,
        SeedExerciseSubGroup,
        [](WORD group, WORD sub, const char* name) { SeedExercise(group, sub, name, 30, 9); },
        ExerciseNames,
        ExerciseSubs,
        ExerciseGroupExists,
        [] { theDataManager.ExerciseDatabase.CloseDatabase(); },
        [] {
          return static_cast<const HEXERCISEDATABASE&>(*PageSlot(PageKind::kExerciseDatabase)).item().ExerciseGroupID;
        },
        [] { return std::string(ExerciseClipboard.Exercise.ExerciseName); },
        [] { return ExerciseClipboard.Exercise.Calories; },
        0.25f,
        [] { return ExerciseClipboard.Copied; },
        [] { return ExerciseClipboard.Exercise.ExerciseGroupID; },
        // The row as stored.
        [](const Seed& s) {
          const ExerciseRec jogging = StoredExercises(s.group, s.first)[0];
          return std::memcmp(&ExerciseClipboard.Exercise, &jogging, sizeof jogging) == 0;
        },
        [](Driver& driver, bool offered) {
          HEXERTRACKIN tracking;
          driver.RunModal(tracking, [&](DialogRobot& d) {
            ASSERT_EQ(d.Item(IDC_EXTRACK_PASTE)->IsWindowEnabled() != FALSE, offered);
            if (offered) {
              d.Click(IDC_EXTRACK_PASTE);
              EXPECT_EQ(Text(d, IDC_EXTRACK_GROUP), "Aaa Cardio");
              EXPECT_EQ(Text(d, IDC_EXTRACK_SUBGROUP), "Running");
              EXPECT_EQ(Text(d, IDC_EXTRACK_ITEM), "Jogging");
            }
            d.Click(IDCANCEL);
          });
        },
        [](WORD group, WORD sub) { SeedExercise(group, sub, "MOUNTAIN CLIMBERS WITH TWISTS", 65535, 99999.99f); },
        "HIGH INTENSITY INTERVAL DRILL",
        "High Intensity Interval Drill",
        IDC_EXERDB_TIME_UNIT,
        "65535",
        "exercise_page.png",
    },
};

void PrintTo(const Kind& kind, std::ostream* os) { *os << kind.name; }

class CatalogPageFixture : public ShellTest {
 protected:
  explicit CatalogPageFixture(const Kind& kind) : kind_(kind) {}

  void SetUp() override {
    CreateProductKey();
    SetDword("ModifyDate", 20260514);  // no backup due, so quitting asks nothing
    SeedUserAndPlan();  // Ann, in kilograms
    if (HasFatalFailure()) return;
    kind_.seed(seed_);
  }

  // Starts the program, opens the kind's page from the main window and runs `body` on it.
  void OnPage(const std::function<void(DialogRobot& page)>& body) {
    CloseDatabases();
    bool ran = false;
    RunProgram([&](DialogRobot& main) {
      main_ = &main;
      main.Click(kind_.openButton);
      CDialog* page = PageSlot(kind_.page);
      ASSERT_NE(page, nullptr);
      DialogRobot robot(*page);
      body(robot);
      ran = true;
      main.ChooseMenuItem(ID_FILE_QUIT);
    });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(driver_.Errors().empty()) << driver_.Errors().front();
  }

  static int Count(DialogRobot& r, int id) { return static_cast<CComboBox*>(r.Item(id))->GetCount(); }
  // The three lists' shown texts.
  std::vector<std::string> Chosen(DialogRobot& r) const {
    return {Text(r, kind_.groupList), Text(r, kind_.subList), Text(r, kind_.itemList)};
  }
  WORD AddGroup(const char* name) const { return kind_.addGroup(name); }
  WORD AddSub(WORD group, const char* name) const { return kind_.addSub(group, name); }
  std::vector<std::string> Subs(WORD group) const { return kind_.subs(group); }
  bool GroupExists(WORD group) const { return kind_.groupExists(group); }

  const Kind& kind_;
  Seed seed_;
  WORD& group_ = seed_.group;
  DialogRobot* main_ = nullptr;  // the main window while OnPage runs
};

class CatalogPageTest : public CatalogPageFixture, public ::testing::WithParamInterface<Kind> {
 protected:
  CatalogPageTest() : CatalogPageFixture(GetParam()) {}
};

TEST_P(CatalogPageTest, ASubgroupWithoutItemsOffersNothingToCopyCutEditOrDelete) {
  OnPage([&](DialogRobot& page) {
    page.ChooseComboText(kind_.subList, kind_.secondSub);
    EXPECT_EQ(Count(page, kind_.itemList), 0);
    EXPECT_EQ(Text(page, kind_.calories), kind_.noCalories);
    EXPECT_EQ(kind_.shownItemGroup(), 0);
    for (int id : {kind_.copy, kind_.cut, kind_.editItem, kind_.deleteItem}) page.Click(id);
    EXPECT_EQ(CaptionedBoxes(), kind_.noItemBoxes);
    EXPECT_EQ(kind_.clipboardGroup(), 0);
    EXPECT_EQ(kind_.items(group_, 0), kind_.storedItems);
  });
}

TEST_P(CatalogPageTest, CopyIsPastedInTheTrackingDialogAndCutTakesTheItemOut) {
  OnPage([&](DialogRobot& page) {
    page.Click(kind_.copy);
    EXPECT_EQ(CaptionedBoxes(), std::vector<Box>{});
    EXPECT_EQ(kind_.clipboardCopied(), 1);
    EXPECT_TRUE(kind_.clipboardHoldsFirst(seed_));

    // The kind's tracking dialog pastes the copied item from the catalogue.
    kind_.tracking(driver_, true);
    EXPECT_EQ(CaptionedBoxes(), std::vector<Box>{});

    // Cut: the item leaves the catalogue without a question, the clipboard keeps it, the page
    // shows the subgroup's first item left.
    page.ChooseComboText(kind_.itemList, kind_.secondItem);
    page.Click(kind_.cut);
    EXPECT_EQ(CaptionedBoxes(), std::vector<Box>{});
    EXPECT_EQ(kind_.items(group_, seed_.first), std::vector<std::string>{kind_.storedItems[0]});
    EXPECT_EQ(kind_.clipboardCopied(), 0);
    EXPECT_EQ(kind_.clipboardName(), kind_.storedItems[1]);
    EXPECT_FLOAT_EQ(kind_.clipboardCalories(), kind_.secondStoredCalories);
    EXPECT_EQ(Chosen(page), kind_.shownFirst);
    EXPECT_EQ(Count(page, kind_.itemList), 1);

    // Nothing to paste in the tracking dialog after a cut.
    kind_.tracking(driver_, false);

    // The last item cut: no information, and the clipboard holds it.
    page.Click(kind_.cut);
    EXPECT_EQ(kind_.items(group_, seed_.first), std::vector<std::string>{});
    EXPECT_EQ(kind_.clipboardName(), kind_.storedItems[0]);
    EXPECT_EQ(Count(page, kind_.itemList), 0);
    EXPECT_EQ(Text(page, kind_.calories), kind_.noCalories);
    EXPECT_EQ(CaptionedBoxes(), std::vector<Box>{});
  });
}

TEST_P(CatalogPageTest, RefusedCutLeavesThePageAsItWas) {
  OnPage([&](DialogRobot& page) {
    page.ChooseComboText(kind_.itemList, kind_.secondItem);
    // The catalogue file goes away under the page: the delete is refused.
    kind_.closeCatalogue();
    page.Click(kind_.cut);
    const std::vector<Box> boxes = CaptionedBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Error!");
    EXPECT_EQ(boxes[0].text, theDataManager.ErrorText);
    EXPECT_FALSE(boxes[0].text.empty());
    EXPECT_EQ(Chosen(page), (std::vector<std::string>{kind_.shownFirst[0], kind_.shownFirst[1], kind_.secondItem}));
    EXPECT_EQ(Text(page, kind_.calories), kind_.secondCalories);
    EXPECT_EQ(kind_.clipboardName(), kind_.storedItems[1]);
  });
  ASSERT_EQ(theDataManager.OpenDatabases(), NOX_OK) << theDataManager.ErrorText;
  EXPECT_EQ(kind_.items(group_, seed_.first), kind_.storedItems);
}

TEST_P(CatalogPageTest, DeletesTakeEverythingUnderThemAndShowAtOnce) {
  const WORD other = AddGroup("ZZZ OTHER");
  AddSub(other, "MISC");
  OnPage([&](DialogRobot& page) {
    const Box askItem{"Trimvantage Version 4.1", kind_.askItem};
    const Box askSub{"Trimvantage Version 4.1", kind_.askSub};
    const Box askGroup{"Trimvantage Version 4.1", kind_.askGroup};

    driver_.AnswerMessageBoxes({IDNO, IDYES});
    page.Click(kind_.deleteItem);
    EXPECT_EQ(kind_.items(group_, seed_.first), kind_.storedItems);
    page.Click(kind_.deleteItem);
    EXPECT_EQ(kind_.items(group_, seed_.first), std::vector<std::string>{kind_.storedItems[1]});
    EXPECT_EQ(Chosen(page), (std::vector<std::string>{kind_.shownFirst[0], kind_.shownFirst[1], kind_.secondItem}));
    EXPECT_EQ(CaptionedBoxes(), (std::vector<Box>{askItem, askItem}));

    driver_.AnswerMessageBoxes({IDNO, IDYES});
    page.Click(kind_.deleteSub);
    EXPECT_EQ(Subs(group_).size(), 2u);
    page.Click(kind_.deleteSub);
    EXPECT_EQ(CaptionedBoxes(), (std::vector<Box>{askSub, askSub}));
    EXPECT_EQ(Subs(group_).size(), 1u);
    EXPECT_EQ(kind_.items(group_, 0), std::vector<std::string>{});
    EXPECT_EQ(Chosen(page), (std::vector<std::string>{kind_.shownFirst[0], kind_.secondSub, ""}));
    EXPECT_EQ(Count(page, kind_.subList), 1);

    kind_.addItem(group_, seed_.second, "PEPPER");
    driver_.AnswerMessageBoxes({IDYES});
    page.Click(kind_.deleteGroup);
    EXPECT_EQ(CaptionedBoxes(), std::vector<Box>{askGroup});
    EXPECT_FALSE(GroupExists(group_));
    EXPECT_EQ(Subs(group_), std::vector<std::string>{});
    EXPECT_EQ(kind_.items(group_, 0), std::vector<std::string>{});
    EXPECT_TRUE(GroupExists(other));
    EXPECT_EQ(Subs(other), std::vector<std::string>{"MISC"});
    EXPECT_NE(Text(page, kind_.groupList), kind_.shownFirst[0]) << "the first group left is shown";
  });
}

TEST_P(CatalogPageTest, AfterAnItemDeleteThePageShowsTheKindsSubgroup) {
  kind_.addItem(group_, seed_.second, "FIRST");
  kind_.addItem(group_, seed_.second, "SECOND");
  OnPage([&](DialogRobot& page) {
    page.ChooseComboText(kind_.subList, kind_.secondSub);
    driver_.AnswerMessageBoxes({IDYES});
    page.Click(kind_.deleteItem);
    EXPECT_EQ(kind_.items(group_, seed_.second), std::vector<std::string>{"SECOND"});
    EXPECT_EQ(Chosen(page), kind_.afterItemDelete);
  });
}

TEST_P(CatalogPageTest, Picture) {
  const WORD sub = AddSub(group_, kind_.longSub);
  kind_.addLongItem(group_, sub);
  OnPage([&](DialogRobot& page) {
    page.ChooseComboText(kind_.subList, kind_.longSubShown);
    EXPECT_EQ(Text(page, kind_.longField), kind_.longFieldText);
    const std::filesystem::path png = std::filesystem::read_symlink("/proc/self/exe").parent_path() / kind_.picture;
    EXPECT_TRUE(Driver::SaveWindowPng(page.Dialog(), png.string()));
    EXPECT_EQ(Driver::ClippedTexts(page.Dialog()), std::vector<std::string>{});
  });
}

INSTANTIATE_TEST_SUITE_P(BothKinds, CatalogPageTest, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

// --- What the food page alone has ---------------------------------------------------------------

class FoodCatalogPageTest : public CatalogPageFixture {
 protected:
  FoodCatalogPageTest() : CatalogPageFixture(kKinds[0]) {}

  FoodRec AddFood(WORD sub, const char* name, float size, WORD units, float calories) const {
    return tv::test::AddFood(group_, sub, name, size, units, calories);
  }
  static std::vector<std::string> Foods(WORD group, WORD sub) { return FoodNames(group, sub); }
  static FoodRec Shown(WORD group, WORD sub, const char* name) { return ShownFood(group, sub, name); }
  // The food page open now, as the program keeps it.
  static const HFoodDataBase& Page() { return static_cast<const HFoodDataBase&>(*PageSlot(PageKind::kFoodDatabase)); }

  WORD& dry_ = seed_.first;
  WORD& spices_ = seed_.second;
};

TEST_F(FoodCatalogPageTest, OpensOnTheFirstFoodInTheUsersUnits) {
  OnPage([&](DialogRobot& page) {
    EXPECT_EQ(Chosen(page), (std::vector<std::string>{"Aaa Pantry", "Dry Goods", "Oatmeal"}));
    EXPECT_EQ(Text(page, IDC_FOODDB_USER), "Ann");
    const FoodRec oats = Shown(group_, dry_, "OATMEAL");
    ASSERT_NE(oats.Units, kOz) << "a metric user reads grams";
    EXPECT_EQ(Text(page, IDC_FOODDB_AMOUNT), "100.00");
    EXPECT_EQ(Text(page, IDC_FOODDB_CALORIES), NumberAsText(oats.Calories, 2));
    EXPECT_EQ(Text(page, IDC_FOODDB_SODIUM), NumberAsText(oats.Sodium, 2));
    EXPECT_EQ(Text(page, IDC_FOODDB_UNIT), "g");
    EXPECT_EQ(Count(page, IDC_FOODDB_UNIT), 4) << "the weight units";

    page.ChooseComboText(IDC_FOODDB_FOOD, "Rice");
    EXPECT_EQ(Text(page, IDC_FOODDB_AMOUNT), "2.00");
    EXPECT_EQ(Text(page, IDC_FOODDB_CALORIES), "300.00");
    EXPECT_EQ(Text(page, IDC_FOODDB_UNIT), "item");
    EXPECT_EQ(std::string(Page().item().FoodName), "RICE");

    // A subgroup without foods: the amount zero as well.
    page.ChooseComboText(IDC_FOODDB_SUBGROUP, "Spices");
    EXPECT_EQ(Text(page, IDC_FOODDB_AMOUNT), "0.00");
  });
}

TEST_F(FoodCatalogPageTest, InsertsAndRenamesShowAtOnce) {
  auto typeName = [](const char* name) {
    return [name](DialogRobot& d) {
      d.TypeText(IDC_FOODNAME_NEW, name);
      d.Click(IDOK);
    };
  };
  OnPage([&](DialogRobot& page) {
    // A new group, its name with a quote and a percent sign taken as typed.
    driver_.QueueDialog(typeName("aa mum's 100% mix"));
    page.Click(IDC_FOODDB_INSERT_GROUP);
    EXPECT_EQ(Text(page, IDC_FOODDB_GROUP), "Aa Mum's 100% Mix");
    const WORD mix = Page().group().FoodGroupID;
    ASSERT_NE(mix, group_);
    EXPECT_EQ(std::string(Page().group().FoodGroupName), "AA MUM'S 100% MIX");
    EXPECT_EQ(Count(page, IDC_FOODDB_SUBGROUP), 0);

    // A subgroup of it, shown chosen with no food.
    driver_.QueueDialog(typeName("nuts"));
    page.Click(IDC_FOODDB_INSERT_SUBGROUP);
    EXPECT_EQ(Chosen(page), (std::vector<std::string>{"Aa Mum's 100% Mix", "Nuts", ""}));
    EXPECT_EQ(Subs(mix), std::vector<std::string>{"NUTS"});

    // Foods typed in small letters: the page finds the new one, not the subgroup's first.
    for (const char* name : {"almonds", "pecans"}) {
      driver_.QueueDialog([name](DialogRobot& d) {
        d.TypeText(IDC_FOODEDIT_NAME, name);
        d.TypeText(IDC_FOODEDIT_CALORIES, "200");
        d.Click(IDC_FOODEDIT_OK);
      });
      page.Click(IDC_FOODDB_INSERT_FOOD);
    }
    EXPECT_EQ(Foods(mix, 0), (std::vector<std::string>{"ALMONDS", "PECANS"}));
    EXPECT_EQ(Chosen(page), (std::vector<std::string>{"Aa Mum's 100% Mix", "Nuts", "Pecans"}));
    EXPECT_EQ(Text(page, IDC_FOODDB_CALORIES), "200.00");

    // Renames show at once.
    driver_.QueueDialog(typeName("aa snacks"));
    page.Click(IDC_FOODDB_EDIT_GROUP);
    EXPECT_EQ(Text(page, IDC_FOODDB_GROUP), "Aa Snacks");
    driver_.QueueDialog(typeName("tree nuts"));
    page.Click(IDC_FOODDB_EDIT_SUBGROUP);
    EXPECT_EQ(Chosen(page), (std::vector<std::string>{"Aa Snacks", "Tree Nuts", "Almonds"}))
        << "a renamed subgroup shows its first food";
    // A food edited under a new name is looked up by its former name: the subgroup's first food.
    page.ChooseComboText(IDC_FOODDB_FOOD, "Pecans");
    driver_.QueueDialog([](DialogRobot& d) {
      d.TypeText(IDC_FOODEDIT_NAME, "pecan halves");
      d.Click(IDOK);
    });
    page.Click(IDC_FOODDB_EDIT_FOOD);
    EXPECT_EQ(Foods(mix, 0), (std::vector<std::string>{"ALMONDS", "PECAN HALVES"}));
    EXPECT_EQ(Text(page, IDC_FOODDB_FOOD), "Almonds");

    // Cancelled dialogs change nothing.
    for (int id : {IDC_FOODDB_INSERT_GROUP, IDC_FOODDB_INSERT_SUBGROUP, IDC_FOODDB_EDIT_GROUP, IDC_FOODDB_EDIT_FOOD}) {
      driver_.QueueDialog([](DialogRobot& d) { d.Click(IDCANCEL); });
      page.Click(id);
    }
    driver_.QueueDialog([](DialogRobot& d) { d.Click(IDC_FOODEDIT_CANCEL); });
    page.Click(IDC_FOODDB_INSERT_FOOD);
    EXPECT_EQ(Subs(mix), std::vector<std::string>{"TREE NUTS"});
    EXPECT_EQ(Foods(mix, 0), (std::vector<std::string>{"ALMONDS", "PECAN HALVES"}));
    EXPECT_EQ(Chosen(page), (std::vector<std::string>{"Aa Snacks", "Tree Nuts", "Almonds"}));
    EXPECT_EQ(CaptionedBoxes(), std::vector<Box>{});
  });
}

TEST_F(FoodCatalogPageTest, PasteIntoTheInsertDialogFilesTheFoodUnderTheSubgroupShown) {
  auto paste = [&](DialogRobot& page, const char* proposed) {
    driver_.QueueDialog([proposed](DialogRobot& d) {
      d.Click(IDC_FOODEDIT_PASTE);
      EXPECT_EQ(Text(d, IDC_FOODEDIT_NAME), proposed);
      d.Click(IDC_FOODEDIT_OK);
    });
    page.Click(IDC_FOODDB_INSERT_FOOD);
  };
  OnPage([&](DialogRobot& page) {
    // After a copy each paste into the same subgroup proposes one more point.
    page.Click(IDC_FOODDB_COPY);
    paste(page, "OATMEAL.");
    EXPECT_EQ(Text(page, IDC_FOODDB_FOOD), "Oatmeal.");
    paste(page, "OATMEAL..");
    EXPECT_EQ(Foods(group_, dry_), (std::vector<std::string>{"OATMEAL", "OATMEAL.", "OATMEAL..", "RICE"}));
    // In grams, as it was copied.
    EXPECT_EQ(Text(page, IDC_FOODDB_AMOUNT), "100.00");
    EXPECT_EQ(Text(page, IDC_FOODDB_UNIT), "g");

    // After a cut the food goes back under its own name, into the subgroup shown.
    page.ChooseComboText(IDC_FOODDB_FOOD, "Rice");
    page.Click(IDC_FOODDB_CUT);
    page.ChooseComboText(IDC_FOODDB_SUBGROUP, "Spices");
    paste(page, "RICE");
    EXPECT_EQ(Foods(group_, spices_), std::vector<std::string>{"RICE"});
    EXPECT_EQ(Chosen(page), (std::vector<std::string>{"Aaa Pantry", "Spices", "Rice"}));
    EXPECT_EQ(Text(page, IDC_FOODDB_CALORIES), "300.00");
    EXPECT_EQ(CaptionedBoxes(), std::vector<Box>{});

    // A cut food whose own subgroup was deleted since is not brought back.
    page.Click(IDC_FOODDB_CUT);
    driver_.AnswerMessageBoxes({IDYES});
    page.Click(IDC_FOODDB_DELETE_SUBGROUP);
    driver_.ClearMessageBoxes();
    driver_.QueueDialog([](DialogRobot& d) {
      d.Click(IDC_FOODEDIT_PASTE);
      EXPECT_EQ(Text(d, IDC_FOODEDIT_NAME), "");
      d.Click(IDC_FOODEDIT_CANCEL);
    });
    page.Click(IDC_FOODDB_INSERT_FOOD);
    EXPECT_EQ(CaptionedBoxes(), (std::vector<Box>{{"Error!", "Record Not Found!"}}));
    EXPECT_EQ(Foods(group_, 0), (std::vector<std::string>{"OATMEAL", "OATMEAL.", "OATMEAL.."}));
  });
}

TEST_F(FoodCatalogPageTest, EmptyCatalogueRefusesWhatNeedsAChoice) {
  OnPage([&](DialogRobot&) {
    ASSERT_EQ(Page().group().FoodGroupID, group_);
    // The catalogue is emptied elsewhere; the page opened again finds nothing.
    ASSERT_TRUE(theDataManager.FoodDatabase.DeleteFoodGroup(0)) << theDataManager.ErrorText;
    main_->Click(IDC_BTN_FOOD_DATABASE);
    // A new page, which may well stand where the old one stood in memory.
    ASSERT_NE(PageSlot(PageKind::kFoodDatabase), nullptr);
    DialogRobot page(*PageSlot(PageKind::kFoodDatabase));
    for (int id : {IDC_FOODDB_GROUP, IDC_FOODDB_SUBGROUP, IDC_FOODDB_FOOD}) EXPECT_EQ(Count(page, id), 0);
    for (int id : {IDC_FOODDB_COPY, IDC_FOODDB_CUT, IDC_FOODDB_EDIT_FOOD, IDC_FOODDB_DELETE_FOOD,
                   IDC_FOODDB_EDIT_GROUP, IDC_FOODDB_DELETE_GROUP, IDC_FOODDB_EDIT_SUBGROUP,
                   IDC_FOODDB_DELETE_SUBGROUP}) {
      page.Click(id);
    }
    EXPECT_EQ(CaptionedBoxes(), std::vector<Box>(8, kSelectFirst));
    // No subgroup is filed under the group that was shown before.
    driver_.QueueDialog([](DialogRobot& d) {
      d.TypeText(IDC_FOODNAME_NEW, "LOOSE");
      d.Click(IDOK);
    });
    page.Click(IDC_FOODDB_INSERT_SUBGROUP);
    EXPECT_EQ(CaptionedBoxes(), (std::vector<Box>{{"Error!", "Insert Failed! Please try again."}}));
    EXPECT_EQ(Subs(0), std::vector<std::string>{});
  });
}

// --- What the exercise page alone has -----------------------------------------------------------

class ExerciseCatalogPageTest : public CatalogPageFixture {
 protected:
  ExerciseCatalogPageTest() : CatalogPageFixture(kKinds[1]) {}

  void AddExercise(WORD sub, const char* name, WORD minutes, float calories) const {
    SeedExercise(group_, sub, name, minutes, calories);
  }
  static std::vector<ExerciseRec> Stored(WORD group, WORD sub) { return StoredExercises(group, sub); }
  static std::vector<std::string> Names(WORD group, WORD sub) { return ExerciseNames(group, sub); }
  // The exercise page open now, as the program keeps it.
  static const HEXERCISEDATABASE& Page() {
    return static_cast<const HEXERCISEDATABASE&>(*PageSlot(PageKind::kExerciseDatabase));
  }
  void QueueName(const char* name) {
    driver_.QueueDialog([name](DialogRobot& d) {
      d.TypeText(IDC_EXERNAME_NAME, name);
      d.Click(IDOK);
    });
  }

  WORD& running_ = seed_.first;
  WORD& swimming_ = seed_.second;
};

TEST_F(ExerciseCatalogPageTest, ShowsCaloriesPerKilogramOrPerPound) {
  OnPage([&](DialogRobot& page) {
    EXPECT_EQ(Chosen(page), (std::vector<std::string>{"Aaa Cardio", "Running", "Jogging"}));
    EXPECT_EQ(Text(page, IDC_EXERDB_USER), "Ann");
    EXPECT_EQ(Text(page, IDC_EXERDB_TIME_UNIT), "10");
    EXPECT_EQ(Text(page, IDC_EXERDB_CALORIES), "4.41");

    theDataManager.CurrentUser.Units = 0;
    page.ChooseComboText(IDC_EXERDB_EXERCISE, "Jogging");
    EXPECT_EQ(Text(page, IDC_EXERDB_CALORIES), "2.00") << "per pound";
    EXPECT_FLOAT_EQ(Page().item().Calories, 4.40917f) << "the record stays per kilogram";

    // A subgroup without exercises: the time spent empty as well.
    page.ChooseComboText(IDC_EXERDB_SUBGROUP, "Swimming");
    EXPECT_EQ(Text(page, IDC_EXERDB_TIME_UNIT), "");
  });
}

TEST_F(ExerciseCatalogPageTest, GroupsAndSubgroupsInsertRenameAndDeleteShowAtOnce) {
  OnPage([&](DialogRobot& page) {
    // Each name dialog is told what it asks for, with no name left over from before.
    std::vector<std::string> prompts;
    for (int id : {IDC_EXERDB_INSERT_GROUP, IDC_EXERDB_EDIT_GROUP, IDC_EXERDB_INSERT_SUBGROUP,
                   IDC_EXERDB_EDIT_SUBGROUP}) {
      driver_.QueueDialog([&](DialogRobot& d) {
        prompts.push_back(Text(d, IDC_EXERNAME_PROMPT));
        EXPECT_EQ(Text(d, IDC_EXERNAME_NAME), "");
        d.Click(IDCANCEL);
      });
      page.Click(id);
    }
    EXPECT_EQ(prompts, (std::vector<std::string>{"Insert Exercise Group:", "Rename Exercise Group Name:",
                                                 "Insert Exercise Subgroup:", "Rename Exercise Subgroup Name:"}));

    QueueName("aa mum's 100% moves");
    page.Click(IDC_EXERDB_INSERT_GROUP);
    EXPECT_EQ(Text(page, IDC_EXERDB_GROUP), "Aa Mum's 100% Moves");
    const WORD moves = Page().group().ExerciseGroupID;
    ASSERT_NE(moves, group_);
    EXPECT_EQ(Count(page, IDC_EXERDB_SUBGROUP), 0);

    QueueName("yoga");
    page.Click(IDC_EXERDB_INSERT_SUBGROUP);
    EXPECT_EQ(Chosen(page), (std::vector<std::string>{"Aa Mum's 100% Moves", "Yoga", ""}));
    EXPECT_EQ(Subs(moves), std::vector<std::string>{"YOGA"});

    QueueName("aa stretching");
    page.Click(IDC_EXERDB_EDIT_GROUP);
    QueueName("hatha yoga");
    page.Click(IDC_EXERDB_EDIT_SUBGROUP);
    EXPECT_EQ(Chosen(page), (std::vector<std::string>{"Aa Stretching", "Hatha Yoga", ""}));
    EXPECT_EQ(Subs(moves), std::vector<std::string>{"HATHA YOGA"});

    // A name the data layer refuses (all quotes) brings its sentence and the page stays.
    QueueName("'''''''''''''''''''''''''''''");
    page.Click(IDC_EXERDB_INSERT_SUBGROUP);
    const std::vector<Box> refused = CaptionedBoxes();
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].text, theDataManager.ErrorText);
    EXPECT_EQ(Chosen(page), (std::vector<std::string>{"Aa Stretching", "Hatha Yoga", ""}));
    EXPECT_EQ(Subs(moves), std::vector<std::string>{"HATHA YOGA"});

    // Deletes take everything under them.
    const Box askSub{"Trimvantage Version 4.1", "Are you sure to delete this Exercise Subgroup?"};
    const Box askGroup{"Trimvantage Version 4.1", "Are you sure to delete this Exercise Group?"};
    page.ChooseComboText(IDC_EXERDB_GROUP, "Aaa Cardio");
    driver_.AnswerMessageBoxes({IDNO, IDYES});
    page.Click(IDC_EXERDB_DELETE_SUBGROUP);
    EXPECT_EQ(Subs(group_), (std::vector<std::string>{"RUNNING", "SWIMMING"}));
    page.Click(IDC_EXERDB_DELETE_SUBGROUP);
    EXPECT_EQ(CaptionedBoxes(), (std::vector<Box>{askSub, askSub}));
    EXPECT_EQ(Subs(group_), std::vector<std::string>{"SWIMMING"});
    EXPECT_EQ(Names(group_, 0), std::vector<std::string>{});
    EXPECT_EQ(Chosen(page), (std::vector<std::string>{"Aaa Cardio", "Swimming", ""}));

    AddExercise(swimming_, "CRAWL", 30, 9);
    driver_.AnswerMessageBoxes({IDYES});
    page.Click(IDC_EXERDB_DELETE_GROUP);
    EXPECT_EQ(CaptionedBoxes(), std::vector<Box>{askGroup});
    EXPECT_FALSE(GroupExists(group_));
    EXPECT_EQ(Subs(group_), std::vector<std::string>{});
    EXPECT_EQ(Names(group_, 0), std::vector<std::string>{});
    EXPECT_TRUE(GroupExists(moves));
    EXPECT_EQ(Text(page, IDC_EXERDB_GROUP), "Aa Stretching") << "the first group left is shown";

    // Cancelled dialogs change nothing.
    for (int id : {IDC_EXERDB_INSERT_GROUP, IDC_EXERDB_EDIT_GROUP, IDC_EXERDB_INSERT_SUBGROUP,
                   IDC_EXERDB_EDIT_SUBGROUP}) {
      driver_.QueueDialog([](DialogRobot& d) {
        d.TypeText(IDC_EXERNAME_NAME, "cancelled");
        d.Click(IDCANCEL);
      });
      page.Click(id);
    }
    EXPECT_EQ(Subs(moves), std::vector<std::string>{"HATHA YOGA"});
    EXPECT_EQ(CaptionedBoxes(), std::vector<Box>{});
  });
}

TEST_F(ExerciseCatalogPageTest, ANameInUseIsRefusedForARenameAsForAnInsert) {
  const WORD strength = AddGroup("STRENGTH");
  const Box duplicate{"Error!", "Duplicated or invalid name, please use another name!"};
  OnPage([&](DialogRobot& page) {
    struct Case {
      const char* what;
      int button;
      const char* name;
    };
    // Names in use whatever their case; the group shown is the first, "Aaa Cardio".
    const Case cases[] = {
        {"group insert", IDC_EXERDB_INSERT_GROUP, "strength"},
        {"group rename", IDC_EXERDB_EDIT_GROUP, "Strength"},
        {"subgroup insert", IDC_EXERDB_INSERT_SUBGROUP, "swimming"},
        {"subgroup rename", IDC_EXERDB_EDIT_SUBGROUP, "SWIMMING"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      QueueName(c.name);
      page.Click(c.button);
      EXPECT_EQ(CaptionedBoxes(), std::vector<Box>{duplicate});
    }
    // A group keeps its own name when renamed to it.
    QueueName("aaa cardio");
    page.Click(IDC_EXERDB_EDIT_GROUP);
    EXPECT_EQ(CaptionedBoxes(), std::vector<Box>{});
  });
  std::vector<std::string> groups;
  CNoxRecordset rs;
  ASSERT_TRUE(theDataManager.ExerciseDatabase.SelectExerciseGroup(rs, 0));
  for (const ExerciseGroupRec& g : ReadAll<ExerciseGroupRec>(theDataManager.ExerciseDatabase, rs)) {
    groups.push_back(g.ExerciseGroupName);
  }
  EXPECT_EQ(std::count(groups.begin(), groups.end(), "AAA CARDIO"), 1);
  EXPECT_EQ(std::count(groups.begin(), groups.end(), "STRENGTH"), 1);
  EXPECT_TRUE(GroupExists(strength));
  EXPECT_EQ(Subs(group_), (std::vector<std::string>{"RUNNING", "SWIMMING"}));
}

TEST_F(ExerciseCatalogPageTest, InsertedExerciseIsShownAndRefusalsKeepThePage) {
  auto insert = [&](DialogRobot& page, const char* name) {
    driver_.QueueDialog([name](DialogRobot& d) {
      d.TypeText(IDC_EXEREDIT_NAME, name);
      d.TypeText(IDC_EXEREDIT_TIME, "20");
      d.TypeText(IDC_EXEREDIT_CALORIES, "3");
      d.Click(IDOK);
    });
    page.Click(IDC_EXERDB_INSERT_EXERCISE);
  };
  AddGroup("AAB EMPTY");
  OnPage([&](DialogRobot& page) {
    insert(page, "skipping");
    EXPECT_EQ(Names(group_, running_), (std::vector<std::string>{"JOGGING", "SKIPPING", "SPRINT"}));
    EXPECT_EQ(Chosen(page), (std::vector<std::string>{"Aaa Cardio", "Running", "Skipping"}));
    EXPECT_EQ(Text(page, IDC_EXERDB_TIME_UNIT), "20");
    EXPECT_EQ(CaptionedBoxes(), std::vector<Box>{});

    // A group without subgroups: OK is refused with the reason while the dialog and what was
    // typed stay, so that nothing is lost before the user cancels.
    page.ChooseComboText(IDC_EXERDB_GROUP, "Aab Empty");
    EXPECT_EQ(Count(page, IDC_EXERDB_SUBGROUP), 0);
    bool stayedOpen = false;
    std::string kept;
    driver_.QueueDialog([&](DialogRobot& d) {
      d.TypeText(IDC_EXEREDIT_NAME, "loose");
      d.TypeText(IDC_EXEREDIT_TIME, "20");
      d.TypeText(IDC_EXEREDIT_CALORIES, "3");
      d.Click(IDOK);
      stayedOpen = !static_cast<CDialog&>(d.Dialog()).IsEnded();
      d.Dialog().GetDlgItemText(IDC_EXEREDIT_NAME, kept);
      if (stayedOpen) d.Click(IDCANCEL);
    });
    page.Click(IDC_EXERDB_INSERT_EXERCISE);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(kept, "loose");
    EXPECT_EQ(CaptionedBoxes(), (std::vector<Box>{{"Error!",
                                                   "This exercise group has no subgroup. Please insert an Exercise "
                                                   "Subgroup first, then insert the exercise into it."}}));
    EXPECT_EQ(Names(group_, 0), (std::vector<std::string>{"JOGGING", "SKIPPING", "SPRINT"}));

    // Refused: a name taken. The page keeps the exercise it shows, and Copy takes that one, not
    // the refused values.
    page.ChooseComboText(IDC_EXERDB_GROUP, "Aaa Cardio");
    page.ChooseComboText(IDC_EXERDB_EXERCISE, "Sprint");
    insert(page, "jogging");
    const std::vector<Box> refused = CaptionedBoxes();
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].text, theDataManager.ErrorText);
    EXPECT_EQ(Names(group_, 0), (std::vector<std::string>{"JOGGING", "SKIPPING", "SPRINT"}));
    page.Click(IDC_EXERDB_COPY);
    EXPECT_EQ(std::string(ExerciseClipboard.Exercise.ExerciseName), "SPRINT");
    EXPECT_FLOAT_EQ(ExerciseClipboard.Exercise.Calories, 0.25f);
  });
}

TEST_F(ExerciseCatalogPageTest, EditLeftAloneKeepsTheStoredCalories) {
  const ExerciseRec before = Stored(group_, running_)[0];
  for (WORD units : {WORD{1}, WORD{0}}) {
    SCOPED_TRACE(units);
    OnPage([&](DialogRobot& page) {
      theDataManager.CurrentUser.Units = units;
      page.ChooseComboText(IDC_EXERDB_EXERCISE, "Jogging");
      driver_.QueueDialog([](DialogRobot& d) { d.Click(IDOK); });
      page.Click(IDC_EXERDB_EDIT_EXERCISE);
      EXPECT_EQ(CaptionedBoxes(), std::vector<Box>{});
      EXPECT_EQ(Chosen(page), (std::vector<std::string>{"Aaa Cardio", "Running", "Jogging"}));
    });
    const ExerciseRec after = Stored(group_, running_)[0];
    EXPECT_EQ(std::memcmp(&after, &before, sizeof before), 0) << after.Calories << " " << after.TimeUnit;
  }
}

}  // namespace
}  // namespace tv::test
