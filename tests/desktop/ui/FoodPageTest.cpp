// The food catalogue page as the program shows it: the in-program food clipboard (Copy, Cut and
// what the diet tracking dialog can paste afterwards), the deletes with everything under them,
// the inserts and renames shown at once, the refusals, and a picture of the page.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/data/ProgramFiles.h"
#include "desktop/ui/DietTracking.h"
#include "desktop/ui/FoodEdit.h"
#include "desktop/ui/FoodNameDialogs.h"
#include "desktop/ui/FoodPage.h"
#include "desktop/ui/MainDlg.h"
#include "desktop/ui/PageFrame.h"
#include "desktop/ui/SharedState.h"
#include "desktop/ui/Templates.h"
#include "tests/desktop/ui/ShellFixture.h"

namespace tv::test {
namespace {

using mfc::test::DialogRobot;
using mfc::test::Driver;

constexpr WORD kOz = 2;
constexpr WORD kItem = 100;

struct Box {
  std::string caption;
  std::string text;
  bool operator==(const Box&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Box& b) { return os << b.caption << ": " << b.text; }

const Box kSelectFirst{"Error!", "Please select one item first."};

class FoodPageTest : public ShellTest {
 protected:
  void SetUp() override {
    CreateProductKey();
    SetDword("ModifyDate", 20260514);  // no backup due, so quitting asks nothing
    SeedUserAndPlan();  // Ann, in kilograms
    if (HasFatalFailure()) return;

    // A group that sorts first, with two subgroups: one with two foods, one without any.
    group_ = AddGroup("AAA PANTRY");
    dry_ = AddSub(group_, "DRY GOODS");
    spices_ = AddSub(group_, "SPICES");
    AddFood(dry_, "OATMEAL", 1, kOz, 110);
    AddFood(dry_, "RICE", 2, kItem, 300);
  }

  static WORD AddGroup(const char* name) {
    FoodGroupRec g{};
    std::strcpy(g.FoodGroupName, name);
    EXPECT_TRUE(theDataManager.FoodDatabase.InsertFoodGroup(g)) << theDataManager.ErrorText;
    return g.FoodGroupID;
  }
  static WORD AddSub(WORD group, const char* name) {
    FoodSubGroupRec s{};
    s.FoodGroupID = group;
    std::strcpy(s.FoodSubGroupName, name);
    EXPECT_TRUE(theDataManager.FoodDatabase.InsertFoodSubGroup(s)) << theDataManager.ErrorText;
    return s.FoodSubGroupID;
  }
  FoodRec AddFood(WORD sub, const char* name, float size, WORD units, float calories) const {
    FoodRec f{};
    f.FoodGroupID = group_;
    f.FoodSubGroupID = sub;
    std::strcpy(f.FoodName, name);
    f.Size = size;
    f.Units = units;
    f.Calories = calories;
    f.Fat = 2.5f;
    f.Sodium = 40;
    EXPECT_TRUE(theDataManager.FoodDatabase.InsertFood(f)) << theDataManager.ErrorText;
    return f;
  }

  // The stored foods of a subgroup (0: of the group; group 0: all), by name.
  static std::vector<std::string> Foods(WORD group, WORD sub) {
    std::vector<std::string> names;
    CNoxRecordset rs;
    EXPECT_TRUE(theDataManager.FoodDatabase.SelectFood(rs, static_cast<short>(group), static_cast<short>(sub)));
    datalayer::ForEachRow(rs, [&] {
      FoodRec f{};
      EXPECT_TRUE(theDataManager.FoodDatabase.RsToVar(rs, f));
      names.push_back(f.FoodName);
      return true;
    });
    return names;
  }
  static std::vector<std::string> Subs(WORD group) {
    std::vector<std::string> names;
    CNoxRecordset rs;
    EXPECT_TRUE(theDataManager.FoodDatabase.SelectFoodSubGroup(rs, static_cast<short>(group), 0));
    datalayer::ForEachRow(rs, [&] {
      FoodSubGroupRec s{};
      EXPECT_TRUE(theDataManager.FoodDatabase.RsToVar(rs, s));
      names.push_back(s.FoodSubGroupName);
      return true;
    });
    return names;
  }
  static bool GroupExists(WORD group) {
    CNoxRecordset rs;
    EXPECT_TRUE(theDataManager.FoodDatabase.SelectFoodGroup(rs, static_cast<short>(group)));
    return rs.GetRecordCount() > 0;
  }
  // The stored food converted to the user's units, as the page shows it.
  static FoodRec Shown(WORD group, WORD sub, const char* name) {
    FoodRec f{};
    CNoxRecordset rs;
    EXPECT_TRUE(theDataManager.FoodDatabase.SelectFood(rs, static_cast<short>(group), static_cast<short>(sub), name));
    EXPECT_TRUE(theDataManager.FoodDatabase.RsToVar(rs, f));
    theDataManager.FoodDatabase.ConvertFoodUnits(f, theDataManager.CurrentUser.Units);
    return f;
  }

  // Starts the program, opens the food page from the main window and runs `body` on it.
  void OnPage(const std::function<void(DialogRobot& page)>& body) {
    CloseDatabases();
    bool ran = false;
    RunProgram([&](DialogRobot& main) {
      main_ = &main;
      main.Click(IDC_BTN_FOOD_DATABASE);
      CDialog* page = PageSlot(PageKind::kFoodDatabase);
      ASSERT_NE(page, nullptr);
      DialogRobot robot(*page);
      body(robot);
      ran = true;
      main.ChooseMenuItem(ID_FILE_QUIT);
    });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(driver_.Errors().empty()) << driver_.Errors().front();
  }

  // The food page open now, as the program keeps it.
  static const HFoodDataBase& Page() { return static_cast<const HFoodDataBase&>(*PageSlot(PageKind::kFoodDatabase)); }

  static std::string Text(DialogRobot& r, int id) {
    std::string text;
    r.Dialog().GetDlgItemText(id, text);
    return text;
  }
  static int Count(DialogRobot& r, int id) { return static_cast<CComboBox*>(r.Item(id))->GetCount(); }
  // The message boxes shown since the last call.
  std::vector<Box> Boxes() {
    std::vector<Box> boxes;
    for (const auto& box : driver_.MessageBoxes()) boxes.push_back({box.caption, box.text});
    driver_.ClearMessageBoxes();
    return boxes;
  }
  // The three lists' shown texts.
  static std::vector<std::string> Chosen(DialogRobot& r) {
    return {Text(r, IDC_FOODDB_GROUP), Text(r, IDC_FOODDB_SUBGROUP), Text(r, IDC_FOODDB_FOOD)};
  }

  DialogRobot* main_ = nullptr;  // the main window while OnPage runs
  WORD group_ = 0;
  WORD dry_ = 0;
  WORD spices_ = 0;
};

TEST_F(FoodPageTest, OpensOnTheFirstFoodInTheUsersUnits) {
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

    // A subgroup without foods: zeros, an empty food list, and nothing to copy, cut, edit or delete.
    page.ChooseComboText(IDC_FOODDB_SUBGROUP, "Spices");
    EXPECT_EQ(Count(page, IDC_FOODDB_FOOD), 0);
    EXPECT_EQ(Text(page, IDC_FOODDB_AMOUNT), "0.00");
    EXPECT_EQ(Text(page, IDC_FOODDB_CALORIES), "0.00");
    EXPECT_EQ(Page().item().FoodGroupID, 0);
    for (int id : {IDC_FOODDB_COPY, IDC_FOODDB_CUT, IDC_FOODDB_EDIT_FOOD, IDC_FOODDB_DELETE_FOOD}) page.Click(id);
    EXPECT_EQ(Boxes(), std::vector<Box>(4, kSelectFirst));
    EXPECT_EQ(FoodClipboard.Food.FoodGroupID, 0);
    EXPECT_EQ(Foods(group_, 0), (std::vector<std::string>{"OATMEAL", "RICE"}));
  });
}

TEST_F(FoodPageTest, CopyIsPastedInTheDietTrackingDialogAndCutTakesTheFoodOut) {
  OnPage([&](DialogRobot& page) {
    page.Click(IDC_FOODDB_COPY);
    EXPECT_EQ(Boxes(), std::vector<Box>{});
    const FoodRec oats = Shown(group_, dry_, "OATMEAL");
    EXPECT_EQ(FoodClipboard.Copied, 1);
    EXPECT_EQ(std::memcmp(&FoodClipboard.Food, &oats, sizeof oats), 0) << "the food as shown, in grams";

    // The diet tracking dialog pastes the copied food from the catalogue.
    HDIETTRACKINGDIETIN diet;
    driver_.RunModal(diet, [&](DialogRobot& d) {
      ASSERT_TRUE(d.Item(IDC_DIET_PASTE)->IsWindowEnabled());
      d.Click(IDC_DIET_PASTE);
      EXPECT_EQ(Text(d, IDC_DIET_GROUP), "Aaa Pantry");
      EXPECT_EQ(Text(d, IDC_DIET_SUBGROUP), "Dry Goods");
      EXPECT_EQ(Text(d, IDC_DIET_FOOD), "Oatmeal");
      d.Click(IDCANCEL);
    });
    EXPECT_EQ(Boxes(), std::vector<Box>{});

    // Cut: the food leaves the catalogue, the clipboard keeps it, the page shows the subgroup's
    // first food left.
    page.ChooseComboText(IDC_FOODDB_FOOD, "Rice");
    page.Click(IDC_FOODDB_CUT);
    EXPECT_EQ(Boxes(), std::vector<Box>{});
    EXPECT_EQ(Foods(group_, dry_), std::vector<std::string>{"OATMEAL"});
    EXPECT_EQ(FoodClipboard.Copied, 0);
    EXPECT_EQ(std::string(FoodClipboard.Food.FoodName), "RICE");
    EXPECT_FLOAT_EQ(FoodClipboard.Food.Calories, 300);
    EXPECT_EQ(Chosen(page), (std::vector<std::string>{"Aaa Pantry", "Dry Goods", "Oatmeal"}));
    EXPECT_EQ(Count(page, IDC_FOODDB_FOOD), 1);

    // Nothing to paste in the diet tracking dialog after a cut.
    HDIETTRACKINGDIETIN after;
    driver_.RunModal(after, [&](DialogRobot& d) {
      EXPECT_FALSE(d.Item(IDC_DIET_PASTE)->IsWindowEnabled());
      d.Click(IDCANCEL);
    });

    // The last food cut: zeros, and the clipboard holds it.
    page.Click(IDC_FOODDB_CUT);
    EXPECT_EQ(Foods(group_, dry_), std::vector<std::string>{});
    EXPECT_EQ(std::string(FoodClipboard.Food.FoodName), "OATMEAL");
    EXPECT_EQ(Count(page, IDC_FOODDB_FOOD), 0);
    EXPECT_EQ(Text(page, IDC_FOODDB_CALORIES), "0.00");
    EXPECT_EQ(Boxes(), std::vector<Box>{});
  });
}

TEST_F(FoodPageTest, RefusedCutLeavesThePageAsItWas) {
  OnPage([&](DialogRobot& page) {
    page.ChooseComboText(IDC_FOODDB_FOOD, "Rice");
    // The catalogue file goes away under the page: the delete is refused.
    theDataManager.FoodDatabase.CloseDatabase();
    page.Click(IDC_FOODDB_CUT);
    const std::vector<Box> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Error!");
    EXPECT_EQ(boxes[0].text, theDataManager.ErrorText);
    EXPECT_FALSE(boxes[0].text.empty());
    EXPECT_EQ(Chosen(page), (std::vector<std::string>{"Aaa Pantry", "Dry Goods", "Rice"}));
    EXPECT_EQ(Text(page, IDC_FOODDB_CALORIES), "300.00");
    EXPECT_EQ(std::string(FoodClipboard.Food.FoodName), "RICE");
  });
  ASSERT_EQ(theDataManager.OpenDatabases(), NOX_OK) << theDataManager.ErrorText;
  EXPECT_EQ(Foods(group_, dry_), (std::vector<std::string>{"OATMEAL", "RICE"}));
}

TEST_F(FoodPageTest, DeletesTakeEverythingUnderThemAndShowAtOnce) {
  const WORD other = AddGroup("ZZZ OTHER");
  const WORD otherSub = AddSub(other, "MISC");
  OnPage([&](DialogRobot& page) {
    const Box askSub{"Trimvantage Version 4.1", "Are you sure to delete this Food Subgroup?"};
    const Box askGroup{"Trimvantage Version 4.1", "Are you sure to delete this Food Group?"};
    const Box askFood{"Trimvantage Version 4.1", "Are you sure to delete this Food?"};

    driver_.AnswerMessageBoxes({IDNO, IDYES});
    page.Click(IDC_FOODDB_DELETE_FOOD);
    EXPECT_EQ(Foods(group_, dry_), (std::vector<std::string>{"OATMEAL", "RICE"}));
    page.Click(IDC_FOODDB_DELETE_FOOD);
    EXPECT_EQ(Foods(group_, dry_), std::vector<std::string>{"RICE"});
    EXPECT_EQ(Chosen(page), (std::vector<std::string>{"Aaa Pantry", "Dry Goods", "Rice"}));
    EXPECT_EQ(Boxes(), (std::vector<Box>{askFood, askFood}));

    driver_.AnswerMessageBoxes({IDYES});
    page.Click(IDC_FOODDB_DELETE_SUBGROUP);
    EXPECT_EQ(Boxes(), std::vector<Box>{askSub});
    EXPECT_EQ(Subs(group_), std::vector<std::string>{"SPICES"});
    EXPECT_EQ(Foods(group_, 0), std::vector<std::string>{});
    EXPECT_EQ(Chosen(page), (std::vector<std::string>{"Aaa Pantry", "Spices", ""}));
    EXPECT_EQ(Count(page, IDC_FOODDB_SUBGROUP), 1);

    AddFood(spices_, "PEPPER", 1, kItem, 1);
    driver_.AnswerMessageBoxes({IDYES});
    page.Click(IDC_FOODDB_DELETE_GROUP);
    EXPECT_EQ(Boxes(), std::vector<Box>{askGroup});
    EXPECT_FALSE(GroupExists(group_));
    EXPECT_EQ(Subs(group_), std::vector<std::string>{});
    EXPECT_EQ(Foods(group_, 0), std::vector<std::string>{});
    EXPECT_TRUE(GroupExists(other));
    EXPECT_EQ(Subs(other), std::vector<std::string>{"MISC"});
    EXPECT_NE(Text(page, IDC_FOODDB_GROUP), "Aaa Pantry") << "the first group left is shown";
    (void)otherSub;
  });
}

TEST_F(FoodPageTest, InsertsAndRenamesShowAtOnce) {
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
    EXPECT_EQ(Boxes(), std::vector<Box>{});
  });
}

TEST_F(FoodPageTest, PasteIntoTheInsertDialogFilesTheFoodUnderTheSubgroupShown) {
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
    EXPECT_EQ(Boxes(), std::vector<Box>{});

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
    EXPECT_EQ(Boxes(), (std::vector<Box>{{"Error!", "Record Not Found!"}}));
    EXPECT_EQ(Foods(group_, 0), (std::vector<std::string>{"OATMEAL", "OATMEAL.", "OATMEAL.."}));
  });
}

TEST_F(FoodPageTest, EmptyCatalogueRefusesWhatNeedsAChoice) {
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
    EXPECT_EQ(Boxes(), std::vector<Box>(8, kSelectFirst));
    // No subgroup is filed under the group that was shown before.
    driver_.QueueDialog([](DialogRobot& d) {
      d.TypeText(IDC_FOODNAME_NEW, "LOOSE");
      d.Click(IDOK);
    });
    page.Click(IDC_FOODDB_INSERT_SUBGROUP);
    EXPECT_EQ(Boxes(), (std::vector<Box>{{"Error!", "Insert Failed! Please try again."}}));
    EXPECT_EQ(Subs(0), std::vector<std::string>{});
  });
}

TEST_F(FoodPageTest, Picture) {
  const WORD sub = AddSub(group_, "BREAKFAST CEREALS AND GRAINS");
  FoodRec f{};
  f.FoodGroupID = group_;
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
  OnPage([&](DialogRobot& page) {
    page.ChooseComboText(IDC_FOODDB_SUBGROUP, "Breakfast Cereals And Grains");
    const std::filesystem::path png = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "food_page.png";
    EXPECT_TRUE(Driver::SaveWindowPng(page.Dialog(), png.string()));
    EXPECT_EQ(Driver::ClippedTexts(page.Dialog()), std::vector<std::string>{});
  });
}

}  // namespace
}  // namespace tv::test
