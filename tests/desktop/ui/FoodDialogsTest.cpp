// The food insert and edit dialogs and the food group and subgroup name dialogs through the test
// driver, on a seeded catalogue with a food group of our own: the field checks in their order,
// foods of no size refused, what is stored (as typed, or the clipboard's food restated in the
// user's units), paste, refusals of the food database keeping a dialog open, and pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/ui/FoodEdit.h"
#include "desktop/ui/FoodNameDialogs.h"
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

class FoodDialogsTest : public ShellTest {
 protected:
  FoodDialogsTest() {
    StartWithSeededUser(false);

    group_ = SeedFoodGroup("ZZ TEST FOODS");
    fruit_ = SeedFoodSubGroup(group_, "FRUIT");
    berries_ = SeedFoodSubGroup(group_, "BERRIES");
    AddFood(fruit_, "APPLE", 1, kOz, 50);
    AddFood(fruit_, "OAT MILK", 1, kCups, 120);
    // What the page hands its dialogs: the fruit subgroup chosen.
    SelectGroup(group_, fruit_);
  }

  void AddFood(WORD sub, const char* name, float size, WORD units, float calories) {
    SeedFood(group_, sub, name, size, units, {calories, 0, 0, 1.5f, 0, 0, 0, 0, 0});
  }

  void SelectGroup(WORD group, WORD sub) {
    CNoxRecordset groups;
    ASSERT_TRUE(theDataManager.FoodDatabase.SelectFoodGroup(groups, static_cast<short>(group)));
    ASSERT_TRUE(theDataManager.FoodDatabase.RsToVar(groups, chosenGroup_));
    chosenSub_ = FoodSubGroupRec{};
    if (sub == 0) return;
    CNoxRecordset subs;
    ASSERT_TRUE(theDataManager.FoodDatabase.SelectFoodSubGroup(subs, static_cast<short>(group), static_cast<short>(sub)));
    ASSERT_TRUE(theDataManager.FoodDatabase.RsToVar(subs, chosenSub_));
  }

  // The food as the page shows it: read, then restated in the user's units.
  FoodRec Shown(WORD sub, const char* name) {
    FoodRec food{};
    CNoxRecordset rs;
    EXPECT_TRUE(theDataManager.FoodDatabase.SelectFood(rs, static_cast<short>(group_), static_cast<short>(sub), name));
    EXPECT_TRUE(theDataManager.FoodDatabase.RsToVar(rs, food)) << name;
    theDataManager.FoodDatabase.ConvertFoodUnits(food, theDataManager.CurrentUser.Units);
    return food;
  }

  // The foods of a subgroup as stored.
  std::vector<FoodRec> Foods(WORD sub) {
    CNoxRecordset rs;
    EXPECT_TRUE(theDataManager.FoodDatabase.SelectFood(rs, static_cast<short>(group_), static_cast<short>(sub)));
    return ReadAll<FoodRec>(theDataManager.FoodDatabase, rs);
  }

  std::vector<std::string> Names(WORD sub) {
    std::vector<std::string> names;
    for (const FoodRec& food : Foods(sub)) names.emplace_back(food.FoodName);
    return names;
  }

  FoodRec Stored(WORD sub, const char* name) {
    for (const FoodRec& food : Foods(sub)) {
      if (std::strcmp(food.FoodName, name) == 0) return food;
    }
    ADD_FAILURE() << name << " is not stored";
    return FoodRec{};
  }

  Texts Boxes() { return ShellTest::Boxes("Error!"); }

  // Each dialog made as the page makes it, from the chosen group, subgroup and shown food.
  template <typename Dialog>
  std::unique_ptr<Dialog> Make() const {
    if constexpr (std::is_same_v<Dialog, HEDITFOODGRP>) {
      return std::make_unique<Dialog>(chosenGroup_);
    } else if constexpr (std::is_same_v<Dialog, HEDITFOODSUNGRP>) {
      return std::make_unique<Dialog>(chosenSub_);
    } else if constexpr (std::is_same_v<Dialog, HINSERTFOODNAME>) {
      return std::make_unique<Dialog>(chosenGroup_.FoodGroupID, chosenSub_.FoodSubGroupID);
    } else if constexpr (std::is_same_v<Dialog, HEDITFOODNAME>) {
      return std::make_unique<Dialog>(shownFood_);
    } else {
      return std::make_unique<Dialog>();
    }
  }

  // Runs the dialog, which stays readable through Last until the next run.
  template <typename Dialog>
  INT_PTR Run(const mfc::test::DialogScript& script) {
    return RunKept(Make<Dialog>(), script, std::is_same_v<Dialog, HINSERTFOODNAME> ? IDC_FOODEDIT_CANCEL : IDCANCEL);
  }

  FoodGroupRec chosenGroup_{};
  FoodSubGroupRec chosenSub_{};
  FoodRec shownFood_{};

  WORD group_ = 0;
  WORD fruit_ = 0;
  WORD berries_ = 0;
};

TEST_F(FoodDialogsTest, NamesLongerThanTheirRecordAreCutAsTheyAreTyped) {
  constexpr char kLong[] = "Mediterranean Roasted Vegetables";  // 32 characters
  constexpr char kShown[] = "Mediterranean Roasted Vegetab";
  std::vector<std::string> shown;
  const auto type = [&](int id) {
    return [&shown, id, &kLong](DialogRobot& r) {
      r.TypeText(id, kLong);
      std::string text;
      r.Dialog().GetDlgItemText(id, text);
      shown.push_back(text);
    };
  };
  Run<HINSERTFOODGRP>(type(IDC_FOODNAME_NEW));
  Run<HEDITFOODGRP>(type(IDC_FOODNAME_NEW));
  Run<HEDITFOODSUNGRP>(type(IDC_FOODNAME_NEW));
  Run<HINSERTFOODNAME>(type(IDC_FOODEDIT_NAME));
  EXPECT_EQ(shown, std::vector<std::string>(4, kShown));
}

constexpr int kNutrientFields[] = {IDC_FOODEDIT_CALORIES,      IDC_FOODEDIT_FAT,         IDC_FOODEDIT_SATURATED_FAT,
                                   IDC_FOODEDIT_PROTEIN,       IDC_FOODEDIT_CARBOHYDRATES, IDC_FOODEDIT_FIBER,
                                   IDC_FOODEDIT_SUGAR,         IDC_FOODEDIT_CHOLESTEROL,  IDC_FOODEDIT_SODIUM};

TEST_F(FoodDialogsTest, InsertChecksItsFieldsInOrderAndWritesNothingUntilAllPass) {
  const std::vector<std::string> before = Names(fruit_);
  // A group without subgroups: nothing to file a food under, and no unit or amount offered.
  SelectGroup(SeedFoodGroup("ZZ NO SUBGROUPS"), 0);
  Run<HINSERTFOODNAME>([&](DialogRobot& r) {
    EXPECT_EQ(static_cast<CComboBox*>(r.Item(IDC_FOODEDIT_UNIT))->GetCount(), 0);
    EXPECT_EQ(Text(r, IDC_FOODEDIT_AMOUNT), "");
    r.TypeText(IDC_FOODEDIT_NAME, "pear");
    r.Click(IDC_FOODEDIT_OK);
  });
  EXPECT_EQ(Boxes(), Texts{"Food Subgroup cannot be empty, please try again!"});

  SelectGroup(group_, fruit_);
  Run<HINSERTFOODNAME>([&](DialogRobot& r) {
    EXPECT_EQ(Selected(r, IDC_FOODEDIT_GROUP), "Zz Test Foods");
    EXPECT_EQ(Selected(r, IDC_FOODEDIT_SUBGROUP), "Fruit");
    EXPECT_EQ(Selected(r, IDC_FOODEDIT_UNIT), "item");
    EXPECT_EQ(Text(r, IDC_FOODEDIT_AMOUNT), "1");
    r.Dialog().SetDlgItemText(IDC_FOODEDIT_AMOUNT, "");
    r.Click(IDC_FOODEDIT_OK);
    r.TypeText(IDC_FOODEDIT_AMOUNT, "x");
    static_cast<CComboBox*>(r.Item(IDC_FOODEDIT_UNIT))->SetCurSel(-1);
    r.Click(IDC_FOODEDIT_OK);
    r.ChooseComboText(IDC_FOODEDIT_UNIT, "g");
    // Enter runs the same checks as OK.
    r.PressKey(VK_RETURN, IDC_FOODEDIT_NAME);
    r.TypeText(IDC_FOODEDIT_NAME, "pear");
    // Every number bad: each OK reports the first one left, which is then put right.
    for (int id : kNutrientFields) r.TypeText(id, "1.2.3");
    const int order[] = {IDC_FOODEDIT_AMOUNT,  IDC_FOODEDIT_CALORIES, IDC_FOODEDIT_FAT,
                         IDC_FOODEDIT_CARBOHYDRATES, IDC_FOODEDIT_CHOLESTEROL, IDC_FOODEDIT_FIBER,
                         IDC_FOODEDIT_PROTEIN, IDC_FOODEDIT_SATURATED_FAT, IDC_FOODEDIT_SODIUM,
                         IDC_FOODEDIT_SUGAR};
    for (int id : order) {
      r.Click(IDC_FOODEDIT_OK);
      r.TypeText(id, "1");
    }
    EXPECT_FALSE(Ended(r));
  });
  EXPECT_EQ(Boxes(), (Texts{"Amount cannot be empty! ", "Invalid Unit!", "Food name cannot be empty!",
                            "Invalid Amount Value!", "Invalid Calories value!", "Invalid Fat Value!",
                            "Invalid  Carbohydrates  Value!", "Invalid Cholesterol Value!", "Invalid Fiber Value!",
                            "Invalid Protein Value!", "Invalid SaturatedFat Value!", "Invalid Na Value!",
                            "Invalid Sugar Value!"}));

  // Nutrients no food has, and amounts no portion has, are refused with their field's message.
  const struct {
    int id;
    const char* value;
    const char* message;
  } impossible[] = {
      {IDC_FOODEDIT_CALORIES, "-50", "Invalid Calories value!"},
      {IDC_FOODEDIT_FAT, "100000000000000000000", "Invalid Fat Value!"},
      {IDC_FOODEDIT_AMOUNT, "100000000000000000000", "Invalid Amount Value!"},
  };
  for (const auto& c : impossible) {
    SCOPED_TRACE(c.value);
    Run<HINSERTFOODNAME>([&](DialogRobot& r) {
      r.TypeText(IDC_FOODEDIT_NAME, "pear");
      if (c.id != IDC_FOODEDIT_AMOUNT) r.TypeText(IDC_FOODEDIT_AMOUNT, "100");
      r.TypeText(c.id, c.value);
      r.Click(IDC_FOODEDIT_OK);
      EXPECT_FALSE(Ended(r));
    });
    EXPECT_EQ(Boxes(), Texts{c.message});
  }

  // A food of no size, or of one that is stored as none, would divide every scaled amount by 0.
  for (const char* amount : {"0", "-2", "0.004"}) {
    SCOPED_TRACE(amount);
    Run<HINSERTFOODNAME>([&](DialogRobot& r) {
      r.TypeText(IDC_FOODEDIT_NAME, "pear");
      r.TypeText(IDC_FOODEDIT_AMOUNT, amount);
      r.Click(IDC_FOODEDIT_OK);
      EXPECT_FALSE(Ended(r));
    });
    EXPECT_EQ(Boxes(), Texts{"Invalid Amount Value!"});
  }
  EXPECT_EQ(Names(fruit_), before);
}

TEST_F(FoodDialogsTest, InsertStoresTheFoodAsTypedInTheChosenUnitAndHandsItToThePage) {
  // The user works in grams; a food typed in ounces is still stored in ounces.
  ASSERT_NE(theDataManager.CurrentUser.Units, 0);
  const INT_PTR result = Run<HINSERTFOODNAME>([&](DialogRobot& r) {
    r.TypeText(IDC_FOODEDIT_NAME, "o'neil's plums");
    r.TypeText(IDC_FOODEDIT_AMOUNT, "2.5");
    r.ChooseComboText(IDC_FOODEDIT_UNIT, "oz");
    r.TypeText(IDC_FOODEDIT_CALORIES, "1,250");
    r.TypeText(IDC_FOODEDIT_FAT, "1");
    r.TypeText(IDC_FOODEDIT_SODIUM, "3.456");
    r.Click(IDC_FOODEDIT_OK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(Boxes(), Texts{});
  const FoodRec plums = Stored(fruit_, "O'NEIL'S PLUMS");
  EXPECT_FLOAT_EQ(plums.Size, 2.5f);
  EXPECT_EQ(plums.Units, kOz);
  EXPECT_FLOAT_EQ(plums.Calories, 1250);
  EXPECT_FLOAT_EQ(plums.Fat, 1);
  EXPECT_FLOAT_EQ(plums.Sodium, 3.46f);
  EXPECT_FLOAT_EQ(plums.Protein, 0);
  const FoodRec& handed = Last<HINSERTFOODNAME>().Inserted();
  EXPECT_EQ(handed.FoodGroupID, group_);
  EXPECT_EQ(handed.FoodSubGroupID, fruit_);
  EXPECT_STREQ(handed.FoodName, "o'neil's plums");

  // Only a name: one item, with no nutrients. The same name again is refused by the catalogue
  // and the dialog stays open to correct it.
  for (int i = 0; i < 2; ++i) {
    Run<HINSERTFOODNAME>([&](DialogRobot& r) {
      r.TypeText(IDC_FOODEDIT_NAME, "Kiwi");
      r.Click(IDC_FOODEDIT_OK);
      EXPECT_EQ(Ended(r), i == 0);
    });
  }
  EXPECT_EQ(Boxes(), Texts{"Duplicated or invalid name, please use another name!"});
  const FoodRec kiwi = Stored(fruit_, "KIWI");
  EXPECT_FLOAT_EQ(kiwi.Size, 1);
  EXPECT_EQ(kiwi.Units, kItem);
  EXPECT_FLOAT_EQ(kiwi.Calories, 0);
}

TEST_F(FoodDialogsTest, PasteProposesTheClipboardsFoodUnderTheSubgroupShownWithAPointWhileItsNameIsTaken) {
  Run<HINSERTFOODNAME>([&](DialogRobot& r) { r.Click(IDC_FOODEDIT_PASTE); });
  EXPECT_EQ(Boxes(), Texts{"No item in the clipboard!"});

  // Copied as the page shows it: the ounce food restated per 100 g for this metric user.
  FoodClipboard.Food = Shown(fruit_, "APPLE");
  FoodClipboard.Copied = 1;
  for (const char* expected : {"APPLE.", "APPLE.."}) {
    Run<HINSERTFOODNAME>([&](DialogRobot& r) {
      r.Click(IDC_FOODEDIT_PASTE);
      EXPECT_EQ(Text(r, IDC_FOODEDIT_NAME), expected);
      EXPECT_EQ(Text(r, IDC_FOODEDIT_AMOUNT), "100.00");
      EXPECT_EQ(Selected(r, IDC_FOODEDIT_UNIT), "g");
      EXPECT_EQ(Text(r, IDC_FOODEDIT_CALORIES), "176.37");
      r.Click(IDC_FOODEDIT_OK);
    });
  }
  EXPECT_EQ(Boxes(), Texts{});
  const FoodRec copy = Stored(fruit_, "APPLE..");
  EXPECT_FLOAT_EQ(copy.Size, 100);
  EXPECT_EQ(copy.Units, kGrams);
  EXPECT_FLOAT_EQ(copy.Calories, 176.37f);
  EXPECT_FLOAT_EQ(copy.Protein, 5.29f);
  // The clipboard keeps the name it was given, so the tracking dialogs still find the food.
  EXPECT_STREQ(FoodClipboard.Food.FoodName, "APPLE");

  // The point goes in only while the name has room for it.
  const std::string name28(28, 'P');
  const std::string name29(29, 'Q');
  for (const std::string& name : {name28, name29}) {
    AddFood(fruit_, name.c_str(), 1, kItem, 10);
    FoodClipboard.Food = Shown(fruit_, name.c_str());
    Run<HINSERTFOODNAME>([&](DialogRobot& r) {
      r.Click(IDC_FOODEDIT_PASTE);
      EXPECT_EQ(Text(r, IDC_FOODEDIT_NAME), name.size() == 28 ? name + "." : name);
    });
  }
  FoodClipboard.Food = Shown(fruit_, "APPLE");

  // Shown another subgroup, which has no apple: filed there under its own name.
  SelectGroup(group_, berries_);
  Run<HINSERTFOODNAME>([&](DialogRobot& r) {
    r.Click(IDC_FOODEDIT_PASTE);
    r.Click(IDC_FOODEDIT_OK);
  });
  EXPECT_EQ(Names(berries_), Texts{"APPLE"});

  // Cut: the food left the catalogue, and the paste puts it back unchanged.
  ASSERT_TRUE(theDataManager.FoodDatabase.DeleteFood(static_cast<short>(group_), static_cast<short>(fruit_), "OAT MILK"));
  FoodClipboard.Food = FoodRec{};
  FoodClipboard.Food.FoodGroupID = group_;
  FoodClipboard.Food.FoodSubGroupID = fruit_;
  std::strcpy(FoodClipboard.Food.FoodName, "OAT MILK");
  FoodClipboard.Food.Size = 236.59f;
  FoodClipboard.Food.Units = 58;
  FoodClipboard.Copied = 0;
  SelectGroup(group_, fruit_);
  Run<HINSERTFOODNAME>([&](DialogRobot& r) {
    r.Click(IDC_FOODEDIT_PASTE);
    EXPECT_EQ(Text(r, IDC_FOODEDIT_NAME), "OAT MILK");
    EXPECT_EQ(Selected(r, IDC_FOODEDIT_UNIT), "ml");
    r.Click(IDC_FOODEDIT_OK);
  });
  EXPECT_FLOAT_EQ(Stored(fruit_, "OAT MILK").Size, 236.59f);

  // A food whose own subgroup was deleted since the copy is not brought back.
  ASSERT_TRUE(theDataManager.FoodDatabase.DeleteFoodSubGroup(static_cast<short>(group_), static_cast<short>(berries_)));
  FoodClipboard.Food.FoodSubGroupID = berries_;
  const INT_PTR result = Run<HINSERTFOODNAME>([&](DialogRobot& r) {
    r.Click(IDC_FOODEDIT_PASTE);
    EXPECT_EQ(Text(r, IDC_FOODEDIT_NAME), "");
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(Boxes(), Texts{"Record Not Found!"});
}

TEST_F(FoodDialogsTest, EditStoresTheFoodInItsOwnUnitsAndARefusalKeepsTheDialogOpen) {
  shownFood_ = Shown(fruit_, "APPLE");
  INT_PTR result = Run<HEDITFOODNAME>([&](DialogRobot& r) {
    EXPECT_EQ(Selected(r, IDC_FOODEDIT_FOOD), "Apple");
    // Shown as stored, in ounces, although the user works in grams.
    EXPECT_EQ(Text(r, IDC_FOODEDIT_AMOUNT), "1.00");
    EXPECT_EQ(Selected(r, IDC_FOODEDIT_UNIT), "oz");
    EXPECT_EQ(Text(r, IDC_FOODEDIT_CALORIES), "50.00");
    EXPECT_EQ(Text(r, IDC_FOODEDIT_NAME), "");
    // Calories are read before the amount; a size of none is refused like a bad number.
    r.TypeText(IDC_FOODEDIT_CALORIES, "x");
    r.TypeText(IDC_FOODEDIT_AMOUNT, "x");
    r.Click(IDOK);
    r.TypeText(IDC_FOODEDIT_CALORIES, "60");
    for (const char* amount : {"x", "0", "-1", ""}) {
      r.TypeText(IDC_FOODEDIT_AMOUNT, amount);
      r.Click(IDOK);
    }
    // A name the subgroup already holds: the catalogue refuses it and nothing changes.
    r.TypeText(IDC_FOODEDIT_AMOUNT, "1");
    r.TypeText(IDC_FOODEDIT_NAME, "oat milk");
    r.Click(IDOK);
    EXPECT_FALSE(Ended(r));
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(Boxes(), (Texts{"Invalid Calories value!", "Invalid Amount Value!", "Invalid Amount Value!",
                            "Invalid Amount Value!", "Invalid Amount Value!",
                            "Duplicated or invalid name, please use another name!"}));
  EXPECT_EQ(Names(fruit_), (Texts{"APPLE", "OAT MILK"}));
  EXPECT_FLOAT_EQ(Stored(fruit_, "APPLE").Calories, 50);

  // The same name in other letters keeps the row; the numbers and the unit change.
  result = Run<HEDITFOODNAME>([&](DialogRobot& r) {
    r.TypeText(IDC_FOODEDIT_NAME, "apple");
    r.TypeText(IDC_FOODEDIT_AMOUNT, "30");
    r.ChooseComboText(IDC_FOODEDIT_UNIT, "g");
    r.TypeText(IDC_FOODEDIT_CALORIES, "55.5");
    r.Click(IDOK);
  });
  EXPECT_EQ(result, IDOK);
  FoodRec apple = Stored(fruit_, "APPLE");
  EXPECT_FLOAT_EQ(apple.Size, 30);
  EXPECT_EQ(apple.Units, kGrams);
  EXPECT_FLOAT_EQ(apple.Calories, 55.5f);
  EXPECT_FLOAT_EQ(apple.Protein, 1.5f);

  // A new name replaces the food.
  result = Run<HEDITFOODNAME>([&](DialogRobot& r) {
    r.TypeText(IDC_FOODEDIT_NAME, "green apple");
    r.Click(IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(Boxes(), Texts{});
  EXPECT_EQ(Names(fruit_), (Texts{"GREEN APPLE", "OAT MILK"}));
  EXPECT_FLOAT_EQ(Stored(fruit_, "GREEN APPLE").Calories, 55.5f);
}

TEST_F(FoodDialogsTest, NameDialogsRefuseAnEmptyNameAndStoreOrHandOnTheFirst29Characters) {
  INT_PTR result = Run<HINSERTFOODGRP>([&](DialogRobot& r) {
    r.Click(IDOK);
    EXPECT_EQ(static_cast<HINSERTFOODGRP&>(r.Dialog()).Name(), "");
    r.TypeText(IDC_FOODNAME_NEW, "Nuts, seeds & 100% kernels of every kind");
    r.Click(IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(Boxes(), Texts{"Please enter Food Group name!"});
  EXPECT_EQ(Last<HINSERTFOODGRP>().Name(), "Nuts, seeds & 100% kernels of");

  result = Run<HEDITFOODGRP>([&](DialogRobot& r) {
    EXPECT_EQ(Text(r, IDC_FOODNAME_OLD), "Zz Test Foods");
    r.Click(IDOK);
    r.TypeText(IDC_FOODNAME_NEW, "grandma's foods");
    r.Click(IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(Boxes(), Texts{"Please enter Food Group name!"});
  CNoxRecordset groups;
  FoodGroupRec group{};
  ASSERT_TRUE(theDataManager.FoodDatabase.SelectFoodGroup(groups, static_cast<short>(group_)));
  ASSERT_TRUE(theDataManager.FoodDatabase.RsToVar(groups, group));
  EXPECT_STREQ(group.FoodGroupName, "GRANDMA'S FOODS");

  result = Run<HEDITFOODSUNGRP>([&](DialogRobot& r) {
    EXPECT_EQ(Text(r, IDC_FOODNAME_OLD), "Fruit");
    r.Click(IDOK);
    // More quotes than a stored name may escape.
    r.TypeText(IDC_FOODNAME_NEW, std::string(21, '\''));
    r.Click(IDOK);
    EXPECT_FALSE(Ended(r));
    r.TypeText(IDC_FOODNAME_NEW, "stone fruit");
    r.Click(IDOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(Boxes(), (Texts{"The Food Subgroup name cannot be empty!", "Name too long or too many quotes in name!"}));
  CNoxRecordset subs;
  FoodSubGroupRec sub{};
  ASSERT_TRUE(theDataManager.FoodDatabase.SelectFoodSubGroup(subs, static_cast<short>(group_), static_cast<short>(fruit_)));
  ASSERT_TRUE(theDataManager.FoodDatabase.RsToVar(subs, sub));
  EXPECT_STREQ(sub.FoodSubGroupName, "STONE FRUIT");
}

TEST_F(FoodDialogsTest, PicturesOfTheFiveDialogsWithLongNamesAndNumbers) {
  const WORD group = SeedFoodGroup("BREAKFAST CEREALS AND GRAINSS");
  const WORD sub = SeedFoodSubGroup(group, "WHOLE GRAIN HOT CEREALS OATSS");
  FoodRec food{};
  food.FoodGroupID = group;
  food.FoodSubGroupID = sub;
  std::strcpy(food.FoodName, "OATMEAL WITH RAISINS AND MILK");
  food.Size = 12345.67f;
  food.Units = 53;
  food.Calories = 12345.67f;
  food.Cholesterol = 9876.54f;
  ASSERT_TRUE(theDataManager.FoodDatabase.InsertFood(food)) << theDataManager.ErrorText;
  SelectGroup(group, sub);
  shownFood_ = food;
  const auto picture = [](DialogRobot& r, const char* name) {
    const std::filesystem::path png = std::filesystem::read_symlink("/proc/self/exe").parent_path() / name;
    EXPECT_TRUE(Driver::SaveWindowPng(r.Dialog(), png.string()));
    EXPECT_EQ(Driver::ClippedTexts(r.Dialog()), Texts{}) << name;
  };
  FoodClipboard.Food = food;
  Run<HINSERTFOODNAME>([&](DialogRobot& r) {
    r.Click(IDC_FOODEDIT_PASTE);
    for (int id : kNutrientFields) r.TypeText(id, "12345.67");
    picture(r, "food_insert.png");
  });
  Run<HEDITFOODNAME>([&](DialogRobot& r) {
    r.TypeText(IDC_FOODEDIT_NAME, "OATMEAL WITH RAISINS AND MILKS");
    picture(r, "food_edit.png");
  });
  Run<HINSERTFOODGRP>([&](DialogRobot& r) {
    r.TypeText(IDC_FOODNAME_NEW, "Breakfast Cereals And Grainss");
    picture(r, "food_group_insert.png");
  });
  Run<HEDITFOODGRP>([&](DialogRobot& r) {
    r.TypeText(IDC_FOODNAME_NEW, "Breakfast Cereals And Grainss");
    picture(r, "food_group_edit.png");
  });
  Run<HEDITFOODSUNGRP>([&](DialogRobot& r) {
    r.TypeText(IDC_FOODNAME_NEW, "Whole Grain Hot Cereals Oatss");
    picture(r, "food_subgroup_edit.png");
  });
  EXPECT_EQ(Boxes(), Texts{});
}

}  // namespace
}  // namespace tv::test
