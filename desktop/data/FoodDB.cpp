// The food catalogue: opening the delivered file and adding the meal tables it lacks; groups,
// subgroups and foods; conversion of a food to the user's units.
#include "desktop/data/FoodDB.h"

#include <cstring>

#include "desktop/data/Catalog.h"
#include "desktop/data/Nutrients.h"
#include "desktop/data/Statements.h"

namespace {

using datalayer::EngineFailure;
using datalayer::PlainFailure;
using datalayer::QuietFailure;
using datalayer::kDuplicateNameSentence;
using datalayer::kNameRefusedSentence;

// Codes in the numbering of FoodRec::Units. ConvertFoodUnits compares its target with them to
// decide whether a food is restated per 100.
constexpr WORD kGrams = 4;
constexpr WORD kMillilitres = 58;

constexpr char kNoGroupItem[] = "Error:No foodGroup item error!";
constexpr char kNoSubGroupItem[] = "Error:No foodSubGroup item error!";
// Used for the three ways UpdateFood can fail: the insert of the renamed food, the delete of the
// old one and the update in place. The caller sees a failed update in each case.
constexpr datalayer::FailureText kUpdateFood =
    EngineFailure("Error:Update record in 'Food' failure! The details is: ", kDuplicateNameSentence);

// The food tables' counterpart of kExerciseShape, with the same positions. The nullptr stands
// where that one has "ExerciseName asc": foods are given no sort order, while groups and subgroups
// sort by name.
constexpr datalayer::CatalogShape kFoodShape = {
    "FoodGroup",
    "FoodGroupID",
    "FoodGroupName",
    "FoodGroupName asc",
    "FoodSubGroup",
    "FoodSubGroupID",
    "FoodSubGroupName",
    "FoodSubGroupName asc",
    "Food",
    "FoodName",
    nullptr,
    "Did not find any food group!",
    "Did not find any food subgroup!",
    "Did not find any food item!",
    EngineFailure("Error:Select record in 'FoodGroup' failure! The details is: ", "Did not find selected food group!"),
    EngineFailure("Error:Select record in 'FoodSubGroup' failure! The details is: ",
                  "Did not find selected food subgroup!"),
    EngineFailure("Error:Select record in 'Food' failure! The details is: ", "Did not find selected food item!"),
    PlainFailure(kQuoteFailureText, kNameRefusedSentence),
    PlainFailure("Change Quotes to Special failure!", kNameRefusedSentence),
    PlainFailure("Error: Change Quotes to Special failure!", kNameRefusedSentence),
    QuietFailure(kQuoteFailureText),
    QuietFailure(kQuoteFailureText),
    EngineFailure("Error:Insert record in 'FoodGroup' failure! The details is: ", kDuplicateNameSentence),
    EngineFailure("Error:Update record in 'FoodGroup' failure! The details is: ", kDuplicateNameSentence),
    PlainFailure("Error:Not Select the FoodGroup Item!", kDuplicateNameSentence),
    EngineFailure("Error:Insert record in 'FoodSubGroup' failure! The details is: ", kDuplicateNameSentence),
    EngineFailure("Error:Update record in 'FoodSubGroup' failure! The details is: ", kDuplicateNameSentence),
    {EngineFailure("Error:Delete record in 'FoodGroup' failure! The details is: ", "Delete food group failure!"),
     EngineFailure("Error:Delete record in 'FoodSubGroup' failure when we delete FoodGroup! The details is: ",
                   "Delete food subgroup failure!"),
     EngineFailure("Error:Delete record in 'Food' failure when we delete FoodGroup! The details is: ",
                   "Delete food item failure!")},
    {EngineFailure("Error:Delete record in 'FoodSubGroup' failure! The details is: ", "Delete food subgroup failure!"),
     EngineFailure("Error:Delete record in 'Food' failure! The details is: ", "Delete food item failure!")},
};

// Case of a to z alone does not make two names differ.
bool SameName(const char* a, const char* b) {
  // Stops at the end of the shorter name, so neither string is read past its terminator.
  for (; *a && *b; ++a, ++b) {
    if (NoxCharToUpper(*a) != NoxCharToUpper(*b)) return false;
  }
  // Equal only when both names ended together: "Egg" and "EGGS" match for three letters, then the
  // terminator meets 'S' and the names differ. Two empty names are the same.
  return *a == *b;
}

// Builds the statement only; OpenCatalog gets the function through kTables in OpenDatabase.
void FormatMealTable() {
  datalayer::FormatStatement("Create table %s(%s uint16 not null,%s char(30),primary key(%s))", "Meal", "MealID",
                             "MealName", "MealID");
}

// The key is meal, group, subgroup and food name, so a meal holds a given food once; ID is outside
// the key. The nutrient columns stand in the item itself, so a meal's figures do not depend on the
// food's row staying as it was. Names and placeholders are paired by position: a new column needs
// its %s and its name at the same place in both lists.
void FormatMealItemTable() {
  datalayer::FormatStatement(
      "Create table %s(%s uint16 not null,%s char(30) not null,%s uint16 not null,%s uint16 not null,%s float,%s "
      "uint16 not null,%s float,%s float,%s float,%s float,%s float,%s float,%s float,%s float,%s float,%s uint32 not "
      "null,primary key(%s,%s,%s,%s))",
      "MealItem", "MealID", "FoodName", "FoodGroupID", "FoodSubGroupID", "Quantity", "Units", "Calories", "Fat",
      "SaturatedFat", "Protein", "Carbohydrates", "Fiber", "Sugar", "Cholesterol", "Sodium", "ID", "MealID",
      "FoodGroupID", "FoodSubGroupID", "FoodName");
}

}  // namespace

// Only forgets the pointer: the buffer was handed in by the caller of OpenDatabase and is not
// freed here.
CFoodDB::~CFoodDB() { ErrorText = nullptr; }

NOX_ERR CFoodDB::OpenDatabase(std::uint32_t creator, const char* path, const char* type,
                              CNoxEnvironment* environment, char* errorText) {
  // Kept first, because the open already reports through it and later calls pass it to each
  // Catalog they build.
  ErrorText = errorText;
  // One row for each table that may have to be added to the delivered file; the 2 in the call
  // below is the number of rows and has to grow with them.
  static constexpr datalayer::CatalogTable kTables[] = {
      {"Meal", &FormatMealTable, "Create Table 'Meal' failure! The details is: "},
      {"MealItem", &FormatMealItemTable, "Create Table 'MealItem' failure! The details is: "},
  };
  return datalayer::OpenCatalog(Database, creator, path, type, environment, ErrorText,
                                "Fatal Error:Init FoodDatabase failure! The details is: ",
                                "Fatal Error:Open FoodDatabase failure! The details is: ", true, kTables, 2);
}

void CFoodDB::CloseDatabase() { Database.Close(); }

// --- Selects ------------------------------------------------------------------------------------

bool CFoodDB::SelectFoodGroup(CNoxRecordset& rs, short groupId) {
  return datalayer::Catalog(Database, ErrorText).SelectGroup(kFoodShape, rs, groupId);
}

bool CFoodDB::SelectFoodGroupByName(CNoxRecordset& rs, const char* name) {
  return datalayer::Catalog(Database, ErrorText).SelectGroupByName(kFoodShape, rs, name);
}

bool CFoodDB::SelectFoodSubGroup(CNoxRecordset& rs, short groupId, short subGroupId) {
  return datalayer::Catalog(Database, ErrorText).SelectSub(kFoodShape, rs, groupId, subGroupId);
}

// A subgroup name is looked up within a group, so the group id goes along with it;
// SelectFoodGroupByName needs the name alone.
bool CFoodDB::SelectFoodSubGroupByName(CNoxRecordset& rs, short groupId, const char* name) {
  return datalayer::Catalog(Database, ErrorText).SelectSubByName(kFoodShape, rs, groupId, name);
}

// Group 0 selects every food and subgroup 0 every food of the group; a name counts only when both
// ids are given.
bool CFoodDB::SelectFood(CNoxRecordset& rs, short groupId, short subGroupId, const char* name) {
  return datalayer::Catalog(Database, ErrorText).SelectItem(kFoodShape, rs, groupId, subGroupId, name);
}

datalayer::SearchOutcome CFoodDB::SearchFood(CNoxRecordset& rs, short groupId, short subGroupId,
                                             const char* keyword) {
  return datalayer::Catalog(Database, ErrorText).SearchItems(kFoodShape, rs, groupId, subGroupId, keyword);
}

// --- Groups and subgroups -----------------------------------------------------------------------

bool CFoodDB::InsertFoodGroup(FoodGroupRec& rec) {
  // Stores the newly drawn id in rec.FoodGroupID, and it stays there even when the insert is
  // refused.
  return datalayer::Catalog(Database, ErrorText).InsertGroup(kFoodShape, rec.FoodGroupID, rec.FoodGroupName);
}

// The id comes from oldRec and the name from newRec; the other fields are ignored.
bool CFoodDB::UpdateFoodGroupName(const FoodGroupRec& newRec, const FoodGroupRec& oldRec) {
  return datalayer::Catalog(Database, ErrorText).RenameGroup(kFoodShape, newRec.FoodGroupName, oldRec.FoodGroupID);
}

// Takes the group's subgroups and foods with it. An id of 0 is not refused but empties all three
// tables, so a caller must not pass an unset id.
bool CFoodDB::DeleteFoodGroup(short groupId) {
  return datalayer::Catalog(Database, ErrorText).DeleteGroup(kFoodShape, groupId);
}

// The parent's FoodGroupID must be set before the call; FoodSubGroupID is overwritten with the
// drawn id.
bool CFoodDB::InsertFoodSubGroup(FoodSubGroupRec& rec) {
  return datalayer::Catalog(Database, ErrorText)
      .InsertSub(kFoodShape, rec.FoodGroupID, rec.FoodSubGroupID, rec.FoodSubGroupName);
}

// Both ids come from oldRec, so the subgroup stays in its group whatever newRec holds.
bool CFoodDB::UpdateFoodSubGroupName(const FoodSubGroupRec& newRec, const FoodSubGroupRec& oldRec) {
  return datalayer::Catalog(Database, ErrorText)
      .RenameSub(kFoodShape, newRec.FoodSubGroupName, oldRec.FoodGroupID, oldRec.FoodSubGroupID);
}

bool CFoodDB::DeleteFoodSubGroup(short groupId, short subGroupId) {
  return datalayer::Catalog(Database, ErrorText).DeleteSub(kFoodShape, groupId, subGroupId);
}

// --- Foods --------------------------------------------------------------------------------------

bool CFoodDB::InsertFood(const FoodRec& rec) {
  const datalayer::Catalog catalog(Database, ErrorText);
  // Ids of 0 mean "every" in selects and deletes, so a food must not be stored under them. When
  // both are 0, the group's message is given.
  if (rec.FoodGroupID == 0 || rec.FoodSubGroupID == 0) {
    catalog.Report(PlainFailure(rec.FoodGroupID == 0 ? kNoGroupItem : kNoSubGroupItem, kDuplicateNameSentence));
    return false;
  }
  // Tested on the raw name, ahead of the conversion, so an empty name gets a sentence of its own
  // instead of the general one for refused names.
  if (rec.FoodName[0] == '\0') {
    catalog.Report(PlainFailure("Error:Food name cannot be null!", "Name is empty, please change it!"));
    return false;
  }
  // Uses name buffer 0. UpdateFood relies on this when it calls here, as it keeps the old name in
  // buffer 1.
  const char* name = catalog.Name(0, rec.FoodName, true, kFoodShape.nameRefused);
  if (!name) return false;
  // The values stand in the table's column order, as no column names are given. Units is the one
  // number after the name that goes in as %u; the amounts are passed as text made by NumberText,
  // whose temporaries last until the full expression ends, and so past the formatting.
  return catalog.Insert(
      datalayer::FormatStatement("INSERT INTO %s VALUES(%u,%u,'%s',%s,%u,%s,%s,%s,%s,%s,%s,%s,%s,%s)", "Food",
                                 unsigned{rec.FoodGroupID}, unsigned{rec.FoodSubGroupID}, name,
                                 datalayer::NumberText(rec.Size).text, unsigned{rec.Units}, datalayer::NumberText(rec.Calories).text,
                                 datalayer::NumberText(rec.Fat).text, datalayer::NumberText(rec.SaturatedFat).text, datalayer::NumberText(rec.Protein).text,
                                 datalayer::NumberText(rec.Carbohydrates).text, datalayer::NumberText(rec.Fiber).text, datalayer::NumberText(rec.Sugar).text,
                                 datalayer::NumberText(rec.Cholesterol).text, datalayer::NumberText(rec.Sodium).text),
      EngineFailure("Error:Insert record in 'Food' failure! The details is: ", kDuplicateNameSentence));
}

// Takes one of two paths. A food whose name changed is inserted as a new row and its old row is
// then deleted; a food with the same name is updated in place. Only the first path uses newRec's
// group and subgroup, so a change of these alone, with the name kept, is not written.
bool CFoodDB::UpdateFood(const FoodRec& newRec, const FoodRec& oldRec) {
  const datalayer::Catalog catalog(Database, ErrorText);
  // The old name goes to the second name buffer: the insert of a renamed food uses the first.
  const char* oldName = catalog.Name(1, oldRec.FoodName, true, kFoodShape.nameRefused);
  if (!oldName) return false;
  // Compares the names as the caller typed them, which is why case has to be ignored here: stored
  // names are in capitals, and "Milk" against "MILK" must count as the same food.
  if (!SameName(newRec.FoodName, oldRec.FoodName)) {
    // The insert comes before the delete, so a new food that is refused, for a duplicate name for
    // instance, leaves the old row in place.
    if (!InsertFood(newRec)) {
      // Reported after InsertFood's own message, so that the failure is presented as one of the
      // update.
      catalog.Report(kUpdateFood);
      return false;
    }
    // Only the old food goes: ids of 0 would widen a delete by ids to whole groups, the new food
    // with them.
    const char* const table = kFoodShape.itemTable;
    // FormatOneItem builds the condition from both ids and the name together, and oldName is still
    // valid in buffer 1 after the insert. The table and its failure are passed as arrays of one.
    return catalog.Delete(catalog.FormatOneItem(kFoodShape, oldRec.FoodGroupID, oldRec.FoodSubGroupID, oldName),
                          &table, &kUpdateFood, 1);
  }
  // The name is not among the columns set, since it differs at most by case. Each column name is
  // followed by its value in the argument list; a pair left out would shift the remaining
  // arguments against their placeholders, where Units and the two ids expect %u.
  return catalog.Update(
      datalayer::FormatStatement(
          "UPDATE %s SET %s = %s,%s = %u,%s = %s,%s = %s,%s = %s,%s = %s,%s = %s,%s = %s,%s = %s,%s = %s,%s = %s "
          "WHERE %s = %u and %s = %u and %s = '%s'",
          "Food", "Size", datalayer::NumberText(newRec.Size).text, "Units", unsigned{newRec.Units}, "Calories",
          datalayer::NumberText(newRec.Calories).text, "Fat", datalayer::NumberText(newRec.Fat).text, "SaturatedFat",
          datalayer::NumberText(newRec.SaturatedFat).text, "Protein", datalayer::NumberText(newRec.Protein).text, "Carbohydrates",
          datalayer::NumberText(newRec.Carbohydrates).text, "Fiber", datalayer::NumberText(newRec.Fiber).text, "Sugar",
          datalayer::NumberText(newRec.Sugar).text, "Cholesterol", datalayer::NumberText(newRec.Cholesterol).text, "Sodium",
          datalayer::NumberText(newRec.Sodium).text, "FoodGroupID", unsigned{oldRec.FoodGroupID}, "FoodSubGroupID",
          unsigned{oldRec.FoodSubGroupID}, "FoodName", oldName),
      kUpdateFood);
}

// A null name deletes what the ids select, not a single food; UpdateFood avoids this call for that
// reason.
bool CFoodDB::DeleteFood(short groupId, short subGroupId, const char* name) {
  return datalayer::Catalog(Database, ErrorText).DeleteItem(kFoodShape, groupId, subGroupId, name);
}

// --- Ids, units and readers ---------------------------------------------------------------------

WORD CFoodDB::GetNextID(int kind) {
  // Row kind - 1 belongs to a kind, so the rows must keep the order of the kinds, from
  // FoodGroupKind to MealItemKind. Meals and their items draw ids here too.
  static constexpr const char* kTables[][2] = {
      {"FoodGroup", "FoodGroupID"}, {"FoodSubGroup", "FoodSubGroupID"}, {"Meal", "MealID"}, {"MealItem", "ID"}};
  // Keeps the index inside the array; an unknown kind gets 0, the same answer as when no id is
  // left.
  if (kind < FoodGroupKind || kind > MealItemKind) return 0;
  return datalayer::Catalog(Database, ErrorText).NextID(kTables[kind - 1][0], kTables[kind - 1][1]);
}

// Changes the record in memory only and returns the unit it ends up in; to store the result the
// caller has to pass it to UpdateFood or InsertFood.
WORD CFoodDB::ConvertFoodUnits(FoodRec& food, int metric) {
  // Without a calculator the food stays as it is, and its present unit is returned.
  if (!Calculator) return food.Units;
  const WORD target = Calculator->GetDefaultUnit(food.Units, metric);
  // The lambda reads food.Units for each amount, so the record must still carry the old unit until
  // all amounts are converted. Setting it to the target any earlier would make the conversion
  // start from the wrong unit.
  ChangeNutrients(food, [&](float amount) { return Calculator->ConvertToDefaultUnit(amount, food.Units, metric); });
  food.Units = target;
  // Per 100 g or ml; a food of no size has no amount per gram, and keeps its amounts.
  if ((target == kGrams || target == kMillilitres) && food.Size != 0.0f) {
    // Scales each amount from the food's size to 100: a size of 50 gives perUnit 0.02, and 3 g of
    // fat become 0.02 * 3 * 100 = 6 g. The factor is taken before Size is overwritten.
    const float perUnit = 1.0f / food.Size;
    ChangeNutrients(food, [perUnit](float amount) { return perUnit * amount * 100.0f; });
    // Belongs with the scaling: amounts per 100 and a Size of 100 must change together, or a
    // second call would scale them again.
    food.Size = 100.0f;
  }
  return target;
}

// Which reader runs is decided by the record's type, so the caller must pass the record that fits
// its select.
bool CFoodDB::RsToVar(CNoxRecordset& rs, FoodGroupRec& rec) {
  if (!datalayer::Catalog(Database, ErrorText).HasRows(rs, kFoodShape.noGroup)) return false;
  datalayer::RowReader row(rs);
  return row.U16(rec.FoodGroupID) && row.Text(rec.FoodGroupName, sizeof rec.FoodGroupName);
}

bool CFoodDB::RsToVar(CNoxRecordset& rs, FoodSubGroupRec& rec) {
  if (!datalayer::Catalog(Database, ErrorText).HasRows(rs, kFoodShape.noSub)) return false;
  datalayer::RowReader row(rs);
  // Read by position: group id, subgroup id, name. sizeof gives the full array, because the name
  // is an array inside the record and not a pointer.
  return row.U16(rec.FoodGroupID) && row.U16(rec.FoodSubGroupID) &&
         row.Text(rec.FoodSubGroupName, sizeof rec.FoodSubGroupName);
}

bool CFoodDB::RsToVar(CNoxRecordset& rs, FoodRec& rec) {
  if (!datalayer::Catalog(Database, ErrorText).HasRows(rs, kFoodShape.noItem)) return false;
  datalayer::NamedRowReader row(rs);
  // Reads by column name, unlike the group readers, so the order of these calls need not match the
  // table. The names must match its columns exactly, and the chain ends at the first one that
  // cannot be read, leaving the later fields unchanged.
  return row.U16("FoodGroupID", rec.FoodGroupID) && row.U16("FoodSubGroupID", rec.FoodSubGroupID) &&
         row.Text("FoodName", rec.FoodName, sizeof rec.FoodName) && row.Float("Size", rec.Size) &&
         row.U16("Units", rec.Units) && row.Float("Calories", rec.Calories) && row.Float("Fat", rec.Fat) &&
         row.Float("SaturatedFat", rec.SaturatedFat) && row.Float("Protein", rec.Protein) &&
         row.Float("Carbohydrates", rec.Carbohydrates) && row.Float("Fiber", rec.Fiber) &&
         row.Float("Sugar", rec.Sugar) && row.Float("Cholesterol", rec.Cholesterol) &&
         row.Float("Sodium", rec.Sodium);
}
