// Meals of the food catalogue: named lists of foods with their amounts, and their totals.
#include "desktop/data/Catalog.h"
#include "desktop/data/FoodDB.h"
#include "desktop/data/Nutrients.h"
#include "desktop/data/Statements.h"

namespace {

using datalayer::EngineFailure;
using datalayer::PlainFailure;
using datalayer::kDuplicateNameSentence;
using datalayer::kNameRefusedSentence;

// Two entries of the shape below share this sentence, so a change here shows in both.
constexpr char kNoMealItem[] = "Did not find selected meal item!";
constexpr char kDeleteMealItem[] = "Delete meal item failure!";

// Tells Catalog's list operations which tables, columns and sort order meals use and which
// sentence goes with each failure. Values match the members of ListShape by position, so entries
// must keep that struct's order; neighbours of the same type could be swapped without a compile
// error.
constexpr datalayer::ListShape kMealShape = {
    "Meal",
    "MealID",
    "MealName",
    "MealName asc",
    "MealItem",
    "FoodName",
    "FoodName asc",
    "Did not find any meal!",
    "Did not find any meal item!",
    EngineFailure("Error:Select record in 'Meal' failure! The details is: ", "Did not find selected meal!"),
    EngineFailure("Error:Select record in 'MealItem' failure! The details is: ", kNoMealItem),
    PlainFailure(kQuoteFailureText, kNameRefusedSentence),
    PlainFailure(kQuoteFailureText, kNameRefusedSentence),
    EngineFailure("Error:Insert record to 'Meal' failure! The details is: ", kDuplicateNameSentence),
    EngineFailure("Error:Update record in 'Meal' failure! The details is: ", kDuplicateNameSentence),
    {EngineFailure("Error:Delete record in 'Meal' failure! The details is: ", "Delete meal failure!"),
     EngineFailure("Error:Delete record in 'MealItem' failure when we delete meal! The details is: ",
                   kDeleteMealItem)},
    PlainFailure("Error:No Meal item error!", kDuplicateNameSentence),
    EngineFailure("Error:Insert record in 'MealItem' failure! The details is: ", kDuplicateNameSentence),
    EngineFailure("Error:Delete record in 'MealItem' failure! The details is: ", kDeleteMealItem),
    PlainFailure(kQuoteFailureText, kNameRefusedSentence),
    PlainFailure("The current meal id is invalid", "Did not find selected meal!"),
    EngineFailure("Error:Select record in 'MealItem' failure! The details is: ", kNoMealItem),
};

}  // namespace

// The Catalog is built for this one call over the shared engine handle and error text.
bool CFoodDB::SelectMeal(CNoxRecordset& rs, short mealId) {
  return datalayer::Catalog(Database, ErrorText).SelectList(kMealShape, rs, mealId);
}

bool CFoodDB::SelectMealItem(CNoxRecordset& rs, short mealId, const char* foodName) {
  return datalayer::Catalog(Database, ErrorText).SelectListItems(kMealShape, rs, mealId, foodName);
}

bool CFoodDB::InsertMeal(MealRec& rec) {
  return datalayer::Catalog(Database, ErrorText).InsertList(kMealShape, rec.MealID, rec.MealName);
}

// Only the id of oldRec and the name of newRec are used; a different id in newRec is ignored.
bool CFoodDB::UpdateMealName(const MealRec& newRec, const MealRec& oldRec) {
  return datalayer::Catalog(Database, ErrorText).RenameList(kMealShape, newRec.MealName, oldRec.MealID);
}

bool CFoodDB::DeleteMeal(short mealId) {
  return datalayer::Catalog(Database, ErrorText).DeleteList(kMealShape, mealId);
}

// Checks the meal id, then the name, then takes a row id, and leaves at the first that fails,
// before a statement is built.
bool CFoodDB::InsertMealItem(const MealItemRec& rec) {
  const datalayer::Catalog catalog(Database, ErrorText);
  // Id 0 stands for every meal in the selects and deletes, so an item stored under it could not be
  // picked out by its meal.
  if (rec.MealID == 0) {
    catalog.Report(kMealShape.itemWithoutList);
    return false;
  }
  const char* name = catalog.Name(0, rec.FoodName, true, kMealShape.nameRefused);
  if (!name) return false;
  const WORD id = GetNextID(MealItemKind);
  if (id == 0) return false;
  // The statement names no columns, so the values must stay in the table's column order, with the
  // row id last. The NumberText temporaries live until the whole return expression ends, which
  // keeps their text valid during formatting.
  return catalog.Insert(
      datalayer::FormatStatement(
          "INSERT INTO %s VALUES(%u,'%s',%u,%u,%s,%u,%s,%s,%s,%s,%s,%s,%s,%s,%s,%u)", "MealItem",
          unsigned{rec.MealID}, name, unsigned{rec.FoodGroupID}, unsigned{rec.FoodSubGroupID},
          datalayer::NumberText(rec.Quantity).text, unsigned{rec.Units}, datalayer::NumberText(rec.Calories).text, datalayer::NumberText(rec.Fat).text,
          datalayer::NumberText(rec.SaturatedFat).text, datalayer::NumberText(rec.Protein).text, datalayer::NumberText(rec.Carbohydrates).text,
          datalayer::NumberText(rec.Fiber).text, datalayer::NumberText(rec.Sugar).text, datalayer::NumberText(rec.Cholesterol).text,
          datalayer::NumberText(rec.Sodium).text, unsigned{id}),
      kMealShape.insertItem);
}

// The condition narrows with what the record holds. MealID 8001 with group 3 and subgroup 0 gives
// MealID=8001 and removes all items of that meal, even if FoodName is filled. A caller that means
// a single food must set both ids.
bool CFoodDB::DeleteMealItem(const MealItemRec& rec) {
  const datalayer::Catalog catalog(Database, ErrorText);
  bool formatted = datalayer::FormatStatement("%s", "");
  if (rec.MealID != 0 && (rec.FoodGroupID == 0 || rec.FoodSubGroupID == 0)) {
    formatted = datalayer::FormatStatement(" %s=%u ", "MealID", unsigned{rec.MealID});
  } else if (rec.MealID != 0) {
    // Prepared as in InsertMealItem, so the text compared has the form of the text stored.
    const char* name = catalog.Name(0, rec.FoodName, true, kMealShape.deleteItemName);
    if (!name) return false;
    formatted = datalayer::FormatStatement("%s = %u AND %s=%u AND %s=%u AND %s = '%s'", "MealID",
                                           unsigned{rec.MealID}, "FoodGroupID", unsigned{rec.FoodGroupID},
                                           "FoodSubGroupID", unsigned{rec.FoodSubGroupID}, "FoodName", name);
  }
  return catalog.Delete(formatted, &kMealShape.itemTable, &kMealShape.deleteItem, 1);
}

// The totals are cleared first because AddNutrients adds to what is there: items of 120 and 80
// calories give 200. The sums grow directly in the caller's record, so after a false answer it may
// hold only part of them.
bool CFoodDB::GetMealTotals(MealItemRec& totals, short mealId) {
  totals = MealItemRec{};
  return datalayer::Catalog(Database, ErrorText).SumItems(kMealShape, mealId, [&](CNoxRecordset& rs) {
    MealItemRec item{};
    if (!RsToVar(rs, item)) return false;
    AddNutrients(totals, item);
    return true;
  });
}

bool CFoodDB::RsToVar(CNoxRecordset& rs, MealRec& rec) {
  if (!datalayer::Catalog(Database, ErrorText).HasRows(rs, kMealShape.noList)) return false;
  datalayer::RowReader row(rs);
  // Columns are read one after another, so the calls must follow the column order; the first
  // failure stops the reading and can leave the record partly filled.
  return row.U16(rec.MealID) && row.Text(rec.MealName, sizeof rec.MealName);
}

bool CFoodDB::RsToVar(CNoxRecordset& rs, MealItemRec& rec) {
  if (!datalayer::Catalog(Database, ErrorText).HasRows(rs, kMealShape.noItem)) return false;
  datalayer::RowReader row(rs);
  // Same order as the values in InsertMealItem, whose trailing row id is not read here.
  return row.U16(rec.MealID) && row.Text(rec.FoodName, sizeof rec.FoodName) && row.U16(rec.FoodGroupID) &&
         row.U16(rec.FoodSubGroupID) && row.Float(rec.Quantity) && row.U16(rec.Units) &&
         row.Float(rec.Calories) && row.Float(rec.Fat) && row.Float(rec.SaturatedFat) && row.Float(rec.Protein) &&
         row.Float(rec.Carbohydrates) && row.Float(rec.Fiber) && row.Float(rec.Sugar) &&
         row.Float(rec.Cholesterol) && row.Float(rec.Sodium);
}
