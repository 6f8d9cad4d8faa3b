// The three drop-down lists through which a dialog picks one item of the food or the exercise
// catalogue: group, subgroup and item, each filled with the rows of the level above's chosen row
// (names as the user reads them) and each holding the last row read for it.
//
// What it promises:
// - After each operation every level down to the first level without rows is filled, with one
//   entry selected and its row read into group(), sub() or item(); the levels below it are empty
//   and their rows zeroed. The answer names the level that had no rows, or kItem when all three
//   were read.
// - kFailed means a select or the read of a row failed: theDataManager.ErrorText holds what the
//   failed call left there (a select leaves its sentence; a row read that fails part-way may
//   leave none), and the level that failed and those below it are empty and their rows zeroed.
//   A failed select is never taken for a level without rows.
//
// The picker borrows the three combo boxes (already attached to their controls) and reads the
// catalogue through the data layer's readers (desktop/data/RecordLists.h). FoodPicker and
// ExercisePicker are the two kinds.
#pragma once

#include <type_traits>
#include <vector>

#include "desktop/data/Catalog.h"
#include "desktop/data/RecordLists.h"
#include "platform/mfc/Controls.h"

// Where the food and the exercise catalogue differ for the picker: the record types, the readers
// of each level and the id and name fields of its records.
template <typename GroupRec, typename SubRec, typename ItemRec>
struct CatalogPickerShape {
  using Group = GroupRec;
  using Sub = SubRec;
  using Item = ItemRec;
  using Name = char[datalayer::kCatalogNameSize];

  bool (*readGroups)(std::vector<GroupRec>& groups);
  bool (*readSubs)(short groupId, std::vector<SubRec>& subs);
  bool (*readItems)(short groupId, short subGroupId, std::vector<ItemRec>& items);
  WORD GroupRec::*groupId;
  Name GroupRec::*groupName;
  WORD SubRec::*subId;
  Name SubRec::*subName;
  Name ItemRec::*itemName;
};

using FoodPickerShape = CatalogPickerShape<FoodGroupRec, FoodSubGroupRec, FoodRec>;
using ExercisePickerShape = CatalogPickerShape<ExerciseGroupRec, ExerciseSubGroupRec, ExerciseRec>;

enum class PickLevel { kGroup, kSub, kItem };

// The outcome of a fill or a choice: the level that had no rows (kNoGroup, kNoSub, kNoItem), all
// three levels read (kItem), or a failure with the data layer's sentence (kFailed).
enum class PickResult { kItem, kNoGroup, kNoSub, kNoItem, kFailed };

extern const FoodPickerShape kFoodPickerShape;
extern const ExercisePickerShape kExercisePickerShape;

namespace catalog_picker {
// The entry a level is to select: by its index, by the row's id, or by the row's stored name
// (exactly, or without regard to the case of a to z); the first entry when nothing is asked or
// nothing matches.
struct Want {
  int index = -1;
  WORD id = 0;
  const char* name = nullptr;
  bool anyCase = false;

  bool Matches(int i, WORD rowId, const char* rowName) const;
};
}  // namespace catalog_picker

template <const auto& kShape>
class CatalogPicker {
 public:
  using Shape = std::remove_cvref_t<decltype(kShape)>;
  using Group = typename Shape::Group;
  using Sub = typename Shape::Sub;
  using Item = typename Shape::Item;

  CatalogPicker(CComboBox& groups, CComboBox& subs, CComboBox& items) : groups_(groups), subs_(subs), items_(items) {}

  // Every level filled from the top with its first entry selected.
  [[nodiscard]] PickResult Fill();
  // The user chose entry `index` of `level`: that row is read and the levels below it are
  // refilled with their first entries selected.
  [[nodiscard]] PickResult Choose(PickLevel level, int index);
  // Every level filled from the top and positioned on the group of `groupId`, its subgroup of
  // `subId` and the item named exactly `storedName` (as stored, in capitals; with `anyCase`, a
  // name that differs from the stored one only in the case of a to z); a level without a match
  // selects its first entry.
  [[nodiscard]] PickResult Position(WORD groupId, WORD subId, const char* storedName, bool anyCase = false);
  // All three lists emptied and the rows zeroed.
  void Clear();

  const Group& group() const { return group_; }
  const Sub& sub() const { return sub_; }
  const Item& item() const { return item_; }

 private:
  using Want = catalog_picker::Want;
  PickResult FillFrom(PickLevel level, const Want (&wants)[3]);
  void ClearBelow(PickLevel level);

  CComboBox& groups_;
  CComboBox& subs_;
  CComboBox& items_;
  Group group_{};
  Sub sub_{};
  Item item_{};
};

using FoodPicker = CatalogPicker<kFoodPickerShape>;
using ExercisePicker = CatalogPicker<kExercisePickerShape>;

extern template class CatalogPicker<kFoodPickerShape>;
extern template class CatalogPicker<kExercisePickerShape>;
