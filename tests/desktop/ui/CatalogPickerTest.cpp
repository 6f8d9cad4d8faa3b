// The cascading catalogue lists on a dialog of their own: positioning on ids and an exact name
// with the first entry as fallback, a level without rows leaving the levels below it empty, and a
// failed select reported as a failure rather than as an empty catalogue.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "desktop/data/DataManager.h"
#include "desktop/ui/CatalogPicker.h"
#include "desktop/ui/TemplateParts.h"
#include "tests/desktop/ui/ShellFixture.h"

namespace tv::test {
namespace {

using mfc::test::DialogRobot;

constexpr UINT kPickerDialog = 30901;

class PickerDialog : public CDialog {
 public:
  PickerDialog() : CDialog(kPickerDialog, nullptr) {}
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Control(dx, 1016, groups);
    DDX_Control(dx, 1017, subs);
    DDX_Control(dx, 1019, items);
  }
  CComboBox groups, subs, items;
};

std::string Selected(CComboBox& box) {
  std::string text;
  if (box.GetCurSel() >= 0) box.GetLBText(box.GetCurSel(), text);
  return text;
}

class CatalogPickerTest : public ShellTest {
 protected:
  CatalogPickerTest() {
    DialogTemplate t;
    t.id = kPickerDialog;
    t.caption = "Picker";
    t.cx = 200;
    t.cy = 80;
    int y = 5;
    for (int id : {1016, 1017, 1019}) {
      t.controls.push_back(Control(id, WC_COMBOBOX, "", 5, y, 150, 60, kDropList));
      y += 20;
    }
    RegisterDialogTemplate(t);
    SeedUserAndPlan();
    // A group of our own: a subgroup with two foods and an empty one.
    FoodGroupRec group{};
    std::strcpy(group.FoodGroupName, "ZZ TEST GROUP");
    EXPECT_TRUE(theDataManager.FoodDatabase.InsertFoodGroup(group)) << theDataManager.ErrorText;
    group_ = group.FoodGroupID;
    for (const char* name : {"FULL", "EMPTY"}) {
      FoodSubGroupRec sub{};
      sub.FoodGroupID = group_;
      std::strcpy(sub.FoodSubGroupName, name);
      EXPECT_TRUE(theDataManager.FoodDatabase.InsertFoodSubGroup(sub)) << theDataManager.ErrorText;
      (std::strcmp(name, "FULL") == 0 ? full_ : empty_) = sub.FoodSubGroupID;
    }
    for (const char* name : {"OAT BRAN", "OAT BRAN MUFFIN"}) {
      FoodRec food{};
      food.FoodGroupID = group_;
      food.FoodSubGroupID = full_;
      std::strcpy(food.FoodName, name);
      food.Size = 100;
      food.Units = 1;
      EXPECT_TRUE(theDataManager.FoodDatabase.InsertFood(food)) << theDataManager.ErrorText;
    }
  }

  void WithPicker(const std::function<void(PickerDialog&, FoodPicker&)>& body) {
    PickerDialog dlg;
    driver_.RunModal(dlg, [&](DialogRobot& r) {
      FoodPicker picker(dlg.groups, dlg.subs, dlg.items);
      body(dlg, picker);
      r.Click(IDCANCEL);
    });
  }

  WORD group_ = 0, full_ = 0, empty_ = 0;
};

TEST_F(CatalogPickerTest, PositionsOnIdsAndExactNameWithFirstEntriesAsFallback) {
  WithPicker([&](PickerDialog& dlg, FoodPicker& picker) {
    ASSERT_EQ(picker.Position(group_, full_, "OAT BRAN MUFFIN"), PickResult::kItem);
    EXPECT_EQ(Selected(dlg.groups), "Zz Test Group");
    EXPECT_EQ(Selected(dlg.subs), "Full");
    EXPECT_EQ(dlg.items.GetCount(), 2);
    EXPECT_STREQ(picker.item().FoodName, "OAT BRAN MUFFIN");
    EXPECT_EQ(picker.sub().FoodSubGroupID, full_);

    // A name that is no exact match (case differs) falls back to the first food.
    ASSERT_EQ(picker.Position(group_, full_, "Oat Bran Muffin"), PickResult::kItem);
    EXPECT_STREQ(picker.item().FoodName, "OAT BRAN");
    EXPECT_EQ(dlg.items.GetCurSel(), 0);

    // Unknown ids fall back to the first group and its first subgroup.
    ASSERT_EQ(picker.Position(65000, 65000, nullptr), PickResult::kItem);
    EXPECT_EQ(dlg.groups.GetCurSel(), 0);
    CNoxRecordset rs;
    ASSERT_TRUE(theDataManager.FoodDatabase.SelectFoodGroup(rs, 0));
    FoodGroupRec first{};
    ASSERT_TRUE(theDataManager.FoodDatabase.RsToVar(rs, first));
    EXPECT_EQ(picker.group().FoodGroupID, first.FoodGroupID);
    EXPECT_EQ(dlg.groups.GetCount(), rs.GetRecordCount());
  });
}

TEST_F(CatalogPickerTest, LevelWithoutRowsLeavesTheLevelsBelowEmpty) {
  WithPicker([&](PickerDialog& dlg, FoodPicker& picker) {
    ASSERT_EQ(picker.Position(group_, empty_, nullptr), PickResult::kNoItem);
    EXPECT_EQ(Selected(dlg.subs), "Empty");
    EXPECT_EQ(dlg.items.GetCount(), 0);
    EXPECT_STREQ(picker.item().FoodName, "");

    // Choosing the other subgroup by its index reads it and fills its foods.
    const int fullIndex = dlg.subs.FindStringExact(-1, "Full");
    ASSERT_EQ(picker.Choose(PickLevel::kSub, fullIndex), PickResult::kItem);
    EXPECT_EQ(dlg.subs.GetCurSel(), fullIndex);
    EXPECT_STREQ(picker.item().FoodName, "OAT BRAN");
    EXPECT_EQ(dlg.items.GetCurSel(), 0);
  });
}

TEST_F(CatalogPickerTest, FailedSelectIsReportedNotTakenForAnEmptyCatalogue) {
  WithPicker([&](PickerDialog& dlg, FoodPicker& picker) {
    ASSERT_EQ(picker.Fill(), PickResult::kItem);
    theDataManager.FoodDatabase.CloseDatabase();
    EXPECT_EQ(picker.Fill(), PickResult::kFailed);
    EXPECT_EQ(dlg.groups.GetCount(), 0);
    EXPECT_EQ(dlg.items.GetCount(), 0);
    EXPECT_STREQ(picker.item().FoodName, "");
  });
}

TEST_F(CatalogPickerTest, ExerciseCatalogueFillsTheSameWay) {
  PickerDialog dlg;
  driver_.RunModal(dlg, [&](DialogRobot& r) {
    ExercisePicker picker(dlg.groups, dlg.subs, dlg.items);
    ASSERT_EQ(picker.Fill(), PickResult::kItem);
    CNoxRecordset rs;
    ASSERT_TRUE(theDataManager.ExerciseDatabase.SelectExercise(rs, static_cast<short>(picker.group().ExerciseGroupID),
                                                               static_cast<short>(picker.sub().ExerciseSubGroupID)));
    ExerciseRec first{};
    ASSERT_TRUE(theDataManager.ExerciseDatabase.RsToVar(rs, first));
    EXPECT_STREQ(picker.item().ExerciseName, first.ExerciseName);
    EXPECT_EQ(dlg.items.GetCount(), rs.GetRecordCount());
    r.Click(IDCANCEL);
  });
}

}  // namespace
}  // namespace tv::test
