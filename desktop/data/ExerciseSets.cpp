// Exercise sets of the exercise catalogue: named lists of exercises with their minutes, and their
// totals.
#include "desktop/data/Catalog.h"
#include "desktop/data/ExerDB.h"
#include "desktop/data/Statements.h"

// Scales in double and rounds to float once, at the end. With Calories 0.06 per 30 minutes, 45
// minutes give 0.06 / 30 * 45 = 0.09 per kilogram. The test for 0 comes before the division and
// before perKg is written.
bool ExerciseSetItemCalories(const ExerciseRec& exercise, double minutes, float& perKg) {
  if (exercise.TimeUnit == 0) return false;
  perKg = static_cast<float>(double{exercise.Calories} / exercise.TimeUnit * minutes);
  return true;
}

bool ExerciseRowCalories(const ExerciseRec& exercise, float minutes, float weightKg, float& calories) {
  if (exercise.TimeUnit == 0) return false;
  // Evaluated from left to right in float: 70 kg, Calories 0.06 per 30 minutes and 45 minutes run
  // 4.2, then 189, then 6.3. Regrouping the factors or using double can change the last digit.
  calories = weightKg * exercise.Calories * minutes / static_cast<float>(exercise.TimeUnit);
  return true;
}

namespace {

using datalayer::EngineFailure;
using datalayer::PlainFailure;
using datalayer::QuietFailure;
using datalayer::kDuplicateNameSentence;
using datalayer::kNameRefusedSentence;

// Shared by several entries of kSetShape, so the user reads the same words whichever of those
// steps fails.
constexpr char kNoSetItem[] = "Did not find selected exercise set item!";
constexpr char kDeleteSetItem[] = "Delete exercise set item failure!";

// The counterpart of kExerciseShape for lists: "ExerciseSuit" holds the sets and
// "ExerciseSuitItem" their items. Entries are matched by position here too, so a new one must go
// where datalayer::ListShape declares it. The braced pair serves DeleteExerciseSuit, with the
// set's failure first and that of its items second.
constexpr datalayer::ListShape kSetShape = {
    "ExerciseSuit",
    "SuitID",
    "SuitName",
    "SuitName asc",
    "ExerciseSuitItem",
    "ExerciseName",
    "ExerciseName asc",
    "Did not find any exercise set!",
    "Did not find any exercise set item!",
    EngineFailure("Error:Select record in 'ExerciseSuit' failure! The details is: ",
                  "Did not find selected exercise set!"),
    EngineFailure("Error:Select record in 'ExerSuitItem' failure! The details is: ", kNoSetItem),
    PlainFailure(kQuoteFailureText, kNameRefusedSentence),
    QuietFailure(kQuoteFailureText),
    EngineFailure("Error:Insert record to 'ExerciseSuit' failure! The details is: ", kDuplicateNameSentence),
    EngineFailure("Error:Update record in 'ExerciseSuit' failure! The details is: ", kDuplicateNameSentence),
    {EngineFailure("Error:Delete record in 'ExerciseSuit' failure! The details is: ", "Delete exercise set failure!"),
     EngineFailure("Error:Delete record in 'ExerciseSuitItem' failure when we delete exercise suit! The details is: ",
                   kDeleteSetItem)},
    PlainFailure("Error:No Exercise Suit item error!", kDuplicateNameSentence),
    EngineFailure("Error:Insert record in 'ExerciseSuitItem' failure! The details is: ", kDuplicateNameSentence),
    EngineFailure("Error:Delete record in 'ExerSuitItem' failure! The details is: ", kDeleteSetItem),
    QuietFailure(kQuoteFailureText),
    PlainFailure("The current ExerciseSuit id is invalid", kNoSetItem),
    EngineFailure("Error:Select record in 'ExerciseSuitItem' failure! The details is: ", kNoSetItem),
};

}  // namespace

bool CExerDB::SelectExerciseSuit(CNoxRecordset& rs, short suitId) {
  return datalayer::Catalog(Database, ErrorText).SelectList(kSetShape, rs, suitId);
}

bool CExerDB::SelectExerciseSuitByName(CNoxRecordset& rs, const char* name) {
  return datalayer::Catalog(Database, ErrorText).SelectListByName(kSetShape, rs, name);
}

bool CExerDB::SelectExerciseSuitItem(CNoxRecordset& rs, short suitId, const char* exerciseName) {
  return datalayer::Catalog(Database, ErrorText).SelectListItems(kSetShape, rs, suitId, exerciseName);
}

// Writes the drawn id into rec.SuitID, which the caller then uses for the items it adds.
bool CExerDB::InsertExerciseSuit(ExerciseSuitRec& rec) {
  return datalayer::Catalog(Database, ErrorText).InsertList(kSetShape, rec.SuitID, rec.SuitName);
}

// Finds the set by oldRec's id; the items refer to a set by SuitID alone, so a rename leaves them
// untouched.
bool CExerDB::UpdateExerciseSuitName(const ExerciseSuitRec& newRec, const ExerciseSuitRec& oldRec) {
  return datalayer::Catalog(Database, ErrorText).RenameList(kSetShape, newRec.SuitName, oldRec.SuitID);
}

bool CExerDB::DeleteExerciseSuit(short suitId) {
  return datalayer::Catalog(Database, ErrorText).DeleteList(kSetShape, suitId);
}

bool CExerDB::InsertExerciseSuitItem(const ExerciseSuitItemRec& rec) {
  const datalayer::Catalog catalog(Database, ErrorText);
  // Set 0 stands for every set in the selects and deletes, so no item may be stored under it.
  if (rec.SuitID == 0) {
    catalog.Report(kSetShape.itemWithoutList);
    return false;
  }
  const char* name = catalog.Name(0, rec.ExerciseName, true, kSetShape.nameRefused);
  if (!name) return false;
  // Drawn before the statement is formatted, since the number is one of its values. A result of 0
  // means no id could be had, and nothing is inserted.
  const WORD id = GetNextID(ExerciseSuitItemKind);
  if (id == 0) return false;
  // The values follow the column order of FormatSuitItemTable, with the name second and ID last.
  // The casts make each argument the type its format expects: unsigned for %u, long for %ld.
  return catalog.Insert(
      datalayer::FormatStatement("INSERT INTO %s VALUES(%u,'%s',%u,%u,%s,%s,%ld)", "ExerciseSuitItem",
                                 unsigned{rec.SuitID}, name, unsigned{rec.ExerciseGroupID},
                                 unsigned{rec.ExerciseSubGroupID}, datalayer::NumberText(rec.TimeSpent).text,
                                 datalayer::NumberText(rec.CaloriesBurnt).text, long{id}),
      kSetShape.insertItem);
}

bool CExerDB::DeleteExerciseSuitItem(short suitId, const char* exerciseName) {
  const datalayer::Catalog catalog(Database, ErrorText);
  // Separates two outcomes: a refused request ends here with no delete run, while a failure to
  // format is passed on to Delete along with its failure text.
  bool refused = false;
  const bool formatted = catalog.FormatListItems(kSetShape, suitId, exerciseName, kSetShape.deleteItemName, &refused);
  if (refused) return false;
  // Delete takes arrays of tables and failures; the addresses of single values with a count of 1
  // serve as arrays of one.
  return catalog.Delete(formatted, &kSetShape.itemTable, &kSetShape.deleteItem, 1);
}

bool CExerDB::GetExerciseSuitTotals(ExerciseSuitItemRec& totals, short suitId) {
  // Clears the sums of an earlier call, and also the ids and the name, which stay empty in a
  // total.
  totals = ExerciseSuitItemRec{};
  // The lambda adds one row to the totals: items of 30 and 15 minutes with 0.5 and 0.25 calories
  // give 45 and 0.75. It returns false at a row that cannot be read, and the totals then hold what
  // was added before it.
  return datalayer::Catalog(Database, ErrorText).SumItems(kSetShape, suitId, [&](CNoxRecordset& rs) {
    ExerciseSuitItemRec item{};
    if (!RsToVar(rs, item)) return false;
    totals.TimeSpent += item.TimeSpent;
    totals.CaloriesBurnt += item.CaloriesBurnt;
    return true;
  });
}

bool CExerDB::RsToVar(CNoxRecordset& rs, ExerciseSuitRec& rec) {
  if (!datalayer::Catalog(Database, ErrorText).HasRows(rs, kSetShape.noList)) return false;
  datalayer::RowReader row(rs);
  return row.U16(rec.SuitID) && row.Text(rec.SuitName, sizeof rec.SuitName);
}

// The table keeps the name second; the record keeps it after the ids.
bool CExerDB::RsToVar(CNoxRecordset& rs, ExerciseSuitItemRec& rec) {
  if (!datalayer::Catalog(Database, ErrorText).HasRows(rs, kSetShape.noItem)) return false;
  datalayer::RowReader row(rs);
  // The table's last column, ID, is not read: the record has no field for it.
  return row.U16(rec.SuitID) && row.Text(rec.ExerciseName, sizeof rec.ExerciseName) &&
         row.U16(rec.ExerciseGroupID) && row.U16(rec.ExerciseSubGroupID) && row.Float(rec.TimeSpent) &&
         row.Float(rec.CaloriesBurnt);
}
