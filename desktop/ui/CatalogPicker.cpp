/*
 * Fills the three linked lists from the data layer and keeps the selected row of each. Fill,
 * Choose and Position only describe the wanted entries, one Want per level indexed by PickLevel,
 * and leave the work to FillFrom. That empties the starting level and those below it, then reads
 * downwards, each level using the ids just stored in group_ and sub_. It stops at the first level
 * that fails or has no rows.
 */
#include "desktop/ui/CatalogPicker.h"

#include <cstring>
#include <vector>

#include "desktop/ui/DialogParts.h"

// The entries follow the field order of CatalogPickerShape. The header's extern declaration gives
// this const object external linkage, so that every file names the same template argument.
const FoodPickerShape kFoodPickerShape = {
    datalayer::ReadFoodGroups,
    datalayer::ReadFoodSubGroups,
    datalayer::ReadFoods,
    &FoodGroupRec::FoodGroupID,
    &FoodGroupRec::FoodGroupName,
    &FoodSubGroupRec::FoodSubGroupID,
    &FoodSubGroupRec::FoodSubGroupName,
    &FoodRec::FoodName,
};

const ExercisePickerShape kExercisePickerShape = {
    datalayer::ReadExerciseGroups,
    datalayer::ReadExerciseSubGroups,
    datalayer::ReadExercises,
    &ExerciseGroupRec::ExerciseGroupID,
    &ExerciseGroupRec::ExerciseGroupName,
    &ExerciseSubGroupRec::ExerciseSubGroupID,
    &ExerciseSubGroupRec::ExerciseSubGroupName,
    &ExerciseRec::ExerciseName,
};

namespace {

// Equal apart from the case of a to z, the letters the catalogue stores in capitals.
bool SameLetters(const char* a, const char* b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (lower(*a) != lower(*b)) return false;
  }
  // True only when both names ended together: "EGG" against "eggs" stops at '\0' and 's' and is
  // unequal.
  return *a == *b;
}

}  // namespace

bool catalog_picker::Want::Matches(int i, WORD rowId, const char* rowName) const {
  // An index outranks a name, and a name outranks an id. Id 0 means that no id is asked for, so it
  // does not match even a row whose id is 0.
  if (index >= 0) return i == index;
  if (name) return rowName != nullptr && (anyCase ? SameLetters(name, rowName) : std::strcmp(name, rowName) == 0);
  return id != 0 && id == rowId;
}

namespace {

using catalog_picker::Want;

constexpr int kWalkEmpty = -1;

// Adds every row to the box and takes the wanted row (else the first) into `chosen`, selecting
// it; the index chosen, or kWalkEmpty for no rows.
template <typename Rec, typename IdOf, typename NameOf>
int Walk(const std::vector<Rec>& rows, CComboBox& box, const Want& want, Rec& chosen, IdOf idOf, NameOf nameOf) {
  int pick = kWalkEmpty;
  bool matched = false;
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    const Rec& row = rows[static_cast<std::size_t>(i)];
    // Rows must be appended to an empty, unsorted box, since the row's index is later used as the
    // box's index.
    box.AddString(DisplayName(nameOf(row)).c_str());
    // The first match wins, and row 0 serves until one is found. With ids 4, 7, 9 and 7 wanted,
    // pick goes from 0 to 1 and the last row changes nothing.
    if (!matched && want.Matches(i, idOf(row), nameOf(row))) {
      matched = true;
      pick = i;
      chosen = row;
    } else if (i == 0) {
      pick = 0;
      chosen = row;
    }
  }
  // SetCurSel sends no CBN_SELCHANGE, so filling a list does not set off the page's selection
  // handler.
  if (pick >= 0) box.SetCurSel(pick);
  return pick;
}

}  // namespace

template <const auto& kShape>
void CatalogPicker<kShape>::ClearBelow(PickLevel level) {
  if (level == PickLevel::kGroup) {
    groups_.ResetContent();
    group_ = Group{};
  }
  // The level named is emptied too: kSub clears subgroups and items but keeps the group row, which
  // the next read needs.
  if (level != PickLevel::kItem) {
    subs_.ResetContent();
    sub_ = Sub{};
  }
  items_.ResetContent();
  item_ = Item{};
}

template <const auto& kShape>
void CatalogPicker<kShape>::Clear() {
  ClearBelow(PickLevel::kGroup);
}

template <const auto& kShape>
PickResult CatalogPicker<kShape>::FillFrom(PickLevel level, const Want (&wants)[3]) {
  ClearBelow(level);
  // A level that fails leaves itself and everything below it empty: no half-filled list stays
  // behind the error.
  auto failed = [&](PickLevel at) {
    ClearBelow(at);
    return PickResult::kFailed;
  };
  // When the fill starts lower down, this block is skipped and group_ keeps the row of the earlier
  // read.
  if (level == PickLevel::kGroup) {
    std::vector<Group> rows;
    if (!kShape.readGroups(rows)) return failed(PickLevel::kGroup);
    const int got = Walk(
        rows, groups_, wants[0], group_, [](const Group& g) { return g.*kShape.groupId; },
        [](const Group& g) -> const char* { return g.*kShape.groupName; });
    if (got == kWalkEmpty) return PickResult::kNoGroup;
  }
  if (level != PickLevel::kItem) {
    std::vector<Sub> rows;
    if (!kShape.readSubs(static_cast<short>(group_.*kShape.groupId), rows)) return failed(PickLevel::kSub);
    const int got = Walk(
        rows, subs_, wants[1], sub_, [](const Sub& s) { return s.*kShape.subId; },
        [](const Sub& s) -> const char* { return s.*kShape.subName; });
    if (got == kWalkEmpty) return PickResult::kNoSub;
  }
  std::vector<Item> rows;
  if (!kShape.readItems(static_cast<short>(group_.*kShape.groupId), static_cast<short>(sub_.*kShape.subId), rows)) {
    return failed(PickLevel::kItem);
  }
  // Items are sought by index or name only, so their id is given as 0.
  const int got = Walk(
      rows, items_, wants[2], item_, [](const Item&) { return WORD{0}; },
      [](const Item& i) -> const char* { return i.*kShape.itemName; });
  if (got == kWalkEmpty) return PickResult::kNoItem;
  return PickResult::kItem;
}

template <const auto& kShape>
PickResult CatalogPicker<kShape>::Fill() {
  const Want wants[3] = {};
  return FillFrom(PickLevel::kGroup, wants);
}

template <const auto& kShape>
PickResult CatalogPicker<kShape>::Choose(PickLevel level, int index) {
  Want wants[3] = {};
  // A list without a selection reports -1, which becomes the first entry; an index past the last
  // row also ends on the first, as nothing matches it.
  wants[static_cast<int>(level)].index = index < 0 ? 0 : index;
  return FillFrom(level, wants);
}

template <const auto& kShape>
PickResult CatalogPicker<kShape>::Position(WORD groupId, WORD subId, const char* storedName, bool anyCase) {
  // Index -1 leaves the choice to the id or the name.
  const Want wants[3] = {{-1, groupId, nullptr}, {-1, subId, nullptr}, {-1, 0, storedName, anyCase}};
  return FillFrom(PickLevel::kGroup, wants);
}

// Matches the extern template declarations in the header, which keep other files from
// instantiating the picker themselves.
template class CatalogPicker<kFoodPickerShape>;
template class CatalogPicker<kExercisePickerShape>;
