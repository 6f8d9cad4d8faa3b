// The exercise catalogue: opening the delivered file and adding the exercise set tables it lacks;
// groups, subgroups and exercises.
#include "desktop/data/ExerDB.h"

#include <cstring>

#include "desktop/data/Statements.h"

namespace {

using datalayer::EngineFailure;
using datalayer::PlainFailure;
using datalayer::QuietFailure;
using datalayer::kDuplicateNameSentence;
using datalayer::kNameRefusedSentence;

// An exercise's calories per kilogram are small numbers (0.0175 for an easy walk): two decimals
// would change them on every edit.
constexpr int kCaloriesDecimals = 5;

// Gives datalayer::Catalog the table names, column names, sort orders and failure texts of the
// exercise tables, so the methods below can share its generic statements with the food catalogue.
// The entries are matched by position and many have the same type: two swapped lines still
// compile, but put the wrong column or sentence into a call. The nested braces hold one failure
// for each table a delete goes through, three for a group and two for a subgroup.
constexpr datalayer::CatalogShape kExerciseShape = {
    "ExerciseGroup",
    "ExerciseGroupID",
    "ExerciseGroupName",
    "ExerciseGroupName asc",
    "ExerciseSubGroup",
    "ExerciseSubGroupID",
    "ExerciseSubGroupName",
    "ExerciseSubGroupName asc",
    "Exercise",
    "ExerciseName",
    "ExerciseName asc",
    "Did not find any exercise group!",
    "Did not find any exercise subgroup!",
    "Did not find any exercise item!",
    EngineFailure("Error:Select record in 'ExerciseGroup' failure! The details is: ",
                  "Did not find selected exercise group!"),
    EngineFailure("Error:Select record in 'ExerciseSubGroup' failure! The details is: ",
                  "Did not find selected exercise subgroup!"),
    EngineFailure("Error:Select record in 'Exercise' failure! The details is: ",
                  "Did not find selected exercise item!"),
    PlainFailure(kQuoteFailureText, kNameRefusedSentence),
    PlainFailure(kQuoteFailureText, kNameRefusedSentence),
    PlainFailure(kQuoteFailureText, kNameRefusedSentence),
    QuietFailure(kQuoteFailureText),
    PlainFailure(kQuoteFailureText, kNameRefusedSentence),
    EngineFailure("Error:Insert record in 'ExerciseGroup' failure! The details is: ", kDuplicateNameSentence),
    EngineFailure("Error:Update record in 'ExerciseGroup' failure! The details is: ", kNameRefusedSentence),
    QuietFailure("Error:No Exercise Group Item!"),
    EngineFailure("Error:Insert record in 'ExerciseSubGroup' failure! The details is: ", kDuplicateNameSentence),
    EngineFailure("Error:Update record in 'ExerciseSubGroup' failure! The details is: ", kDuplicateNameSentence),
    {EngineFailure("Error:Delete record in 'ExerciseGroup' failure! The details is: ",
                   "Delete exercise group failure!"),
     EngineFailure("Error:Delete record in 'ExerciseSubGroup' failure when we delete exercise group! The details is: ",
                   "Delete exercise subgroup failure!"),
     EngineFailure("Error:Delete record in 'Exercise' failure when we delete exercise group! The details is: ",
                   "Delete exercise item failure!")},
    {EngineFailure("Error:Delete record in 'ExerciseSubGroup' failure! The details is: ",
                   "Delete exercise subgroup failure!"),
     EngineFailure("Error:Delete record in 'Exercise' failure! The details is: ", "Delete exercise item failure!")},
};

// Only builds the text of the statement. OpenCatalog receives this function by pointer through
// kTables, so the text is made when the open asks for it. RsToVar for a set reads the two columns
// by position, id first.
void FormatSuitTable() {
  datalayer::FormatStatement("Create table %s(%s uint16 not null,%s char(30),primary key(%s))", "ExerciseSuit",
                             "SuitID", "SuitName", "SuitID");
}

// The key is set, group, subgroup and name, so one name may stand twice in a set under different
// subgroups; ID is not part of the key. The column order is a contract: InsertExerciseSuitItem
// lists its values without column names and RsToVar reads by position, so a column moved here must
// move in both.
void FormatSuitItemTable() {
  datalayer::FormatStatement(
      "Create table %s(%s uint16 not null,%s char(30) not null,%s uint16 not null,%s uint16 not null,%s float,%s "
      "float,%s uint32 not null,primary key(%s,%s,%s,%s))",
      "ExerciseSuitItem", "SuitID", "ExerciseName", "ExerciseGroupID", "ExerciseSubGroupID", "TimeSpent",
      "CaloriesBurnt", "ID", "SuitID", "ExerciseGroupID", "ExerciseSubGroupID", "ExerciseName");
}

}  // namespace

// Closes the engine handle while the object is still whole, then drops the error text pointer
// without freeing it, since the buffer belongs to the caller of OpenDatabase.
CExerDB::~CExerDB() {
  CloseDatabase();
  ErrorText = nullptr;
}

NOX_ERR CExerDB::OpenDatabase(std::uint32_t creator, const char* path, const char* type,
                              CNoxEnvironment* environment, char* errorText) {
  // Stored before anything can fail: the open itself and the later operations write their
  // sentences through this pointer, so the caller's buffer has to outlive its use here.
  ErrorText = errorText;
  // Each row ties a table name to the function that builds its CREATE statement and to the text
  // for a failed creation. The count handed to OpenCatalog below must follow the number of rows,
  // or a new table is left out.
  static constexpr datalayer::CatalogTable kTables[] = {
      {"ExerciseSuit", &FormatSuitTable, "Create Table 'ExerciseSuit' failure! The details is: "},
      {"ExerciseSuitItem", &FormatSuitItemTable, "Create Table 'ExerciseSuitItem' failure! The details is: "},
  };
  return datalayer::OpenCatalog(Database, creator, path, type, environment, ErrorText,
                                "Fatal Error:Init ExerciseDatabase error!", "Fatal Error:Open ExerciseDatabase error!",
                                false, kTables, 2);
}

// Leaves ErrorText set; only the destructor clears it.
void CExerDB::CloseDatabase() { Database.Close(); }

// --- Selects ------------------------------------------------------------------------------------

bool CExerDB::SelectExerciseGroup(CNoxRecordset& rs, short groupId) {
  // A Catalog is built afresh for each call from the current Database and ErrorText, so nothing
  // has to be rebuilt when OpenDatabase stores another error buffer.
  return datalayer::Catalog(Database, ErrorText).SelectGroup(kExerciseShape, rs, groupId);
}

bool CExerDB::SelectExerciseSubGroup(CNoxRecordset& rs, short groupId, short subGroupId) {
  return datalayer::Catalog(Database, ErrorText).SelectSub(kExerciseShape, rs, groupId, subGroupId);
}

bool CExerDB::SelectExercise(CNoxRecordset& rs, short groupId, short subGroupId, const char* name) {
  return datalayer::Catalog(Database, ErrorText).SelectItem(kExerciseShape, rs, groupId, subGroupId, name);
}

// Needs no ids, unlike SelectExercise, where a name counts only together with its group and
// subgroup.
bool CExerDB::SelectExerciseByName(CNoxRecordset& rs, const char* name) {
  return datalayer::Catalog(Database, ErrorText).SelectItemByName(kExerciseShape, rs, name);
}

datalayer::SearchOutcome CExerDB::SearchExercise(CNoxRecordset& rs, short groupId, short subGroupId,
                                                 const char* keyword) {
  return datalayer::Catalog(Database, ErrorText).SearchItems(kExerciseShape, rs, groupId, subGroupId, keyword);
}

// --- Groups and subgroups -----------------------------------------------------------------------

bool CExerDB::InsertExerciseGroup(ExerciseGroupRec& rec) {
  // The id is passed by reference and filled with the newly drawn one; whatever the caller had in
  // it is not kept.
  return datalayer::Catalog(Database, ErrorText)
      .InsertGroup(kExerciseShape, rec.ExerciseGroupID, rec.ExerciseGroupName);
}

// Takes only the name from newRec and only the id from oldRec, so a changed id in newRec has no
// effect.
bool CExerDB::UpdateExerciseGroupName(const ExerciseGroupRec& newRec, const ExerciseGroupRec& oldRec) {
  return datalayer::Catalog(Database, ErrorText)
      .RenameGroup(kExerciseShape, newRec.ExerciseGroupName, oldRec.ExerciseGroupID);
}

bool CExerDB::DeleteExerciseGroup(short groupId) {
  return datalayer::Catalog(Database, ErrorText).DeleteGroup(kExerciseShape, groupId);
}

// The caller must have set the group id, which names the parent; the subgroup id is the one drawn
// here.
bool CExerDB::InsertExerciseSubGroup(ExerciseSubGroupRec& rec) {
  return datalayer::Catalog(Database, ErrorText)
      .InsertSub(kExerciseShape, rec.ExerciseGroupID, rec.ExerciseSubGroupID, rec.ExerciseSubGroupName);
}

// The row is found by both of oldRec's ids, and newRec supplies nothing but the name, so a
// subgroup cannot be moved to another group this way.
bool CExerDB::UpdateExerciseSubGroupName(const ExerciseSubGroupRec& newRec, const ExerciseSubGroupRec& oldRec) {
  return datalayer::Catalog(Database, ErrorText)
      .RenameSub(kExerciseShape, newRec.ExerciseSubGroupName, oldRec.ExerciseGroupID, oldRec.ExerciseSubGroupID);
}

bool CExerDB::DeleteExerciseSubGroup(short groupId, short subGroupId) {
  return datalayer::Catalog(Database, ErrorText).DeleteSub(kExerciseShape, groupId, subGroupId);
}

// --- Exercises ----------------------------------------------------------------------------------

bool CExerDB::InsertExercise(const ExerciseRec& rec) {
  const datalayer::Catalog catalog(Database, ErrorText);
  // An id of 0 means every row to the selects, so an exercise stored under it could not be
  // addressed by its ids. The group is tested first: with both ids 0 the message is the one about
  // the group.
  if (rec.ExerciseGroupID == 0 || rec.ExerciseSubGroupID == 0) {
    catalog.Report(PlainFailure(rec.ExerciseGroupID == 0 ? "Error:No exercise group item error!"
                                                         : "Error:No exercise subgroup item error!",
                                kDuplicateNameSentence));
    return false;
  }
  // Yields the name as it goes into the statement, in capitals, held in name buffer 0. The record
  // is const and keeps the caller's spelling.
  const char* name = catalog.Name(0, rec.ExerciseName, true, kExerciseShape.nameRefused);
  if (!name) return false;
  // No column names are given, so the values must follow the table's order, the same order in
  // which RsToVar reads an exercise. The NumberText temporary lives until the whole expression
  // ends, which keeps its text valid while the statement is formatted.
  return catalog.Insert(
      datalayer::FormatStatement("INSERT INTO %s VALUES(%u, %u, '%s', %u, %s)", "Exercise",
                                 unsigned{rec.ExerciseGroupID}, unsigned{rec.ExerciseSubGroupID}, name,
                                 unsigned{rec.TimeUnit}, datalayer::NumberText(rec.Calories, kCaloriesDecimals).text),
      EngineFailure("Error:Insert record in 'Exercise' failure! The details is: ", kDuplicateNameSentence));
}

// Changes the row in place, found by oldRec's ids and name. The ids in newRec are not read, so an
// exercise keeps its group and subgroup.
bool CExerDB::UpdateExercise(const ExerciseRec& newRec, const ExerciseRec& oldRec) {
  const datalayer::Catalog catalog(Database, ErrorText);
  // A named object rather than a temporary, because either of the two statements below may use its
  // text.
  const datalayer::NumberText calories(newRec.Calories, kCaloriesDecimals);
  const char* newName = catalog.Name(0, newRec.ExerciseName, true, kExerciseShape.nameRefused);
  if (!newName) return false;
  // Buffer 1, because the new name still sits in buffer 0 and a rename needs both names in one
  // statement.
  const char* oldName = catalog.Name(1, oldRec.ExerciseName, true, kExerciseShape.nameRefused);
  if (!oldName) return false;
  const unsigned group = oldRec.ExerciseGroupID;
  const unsigned sub = oldRec.ExerciseSubGroupID;
  const unsigned timeUnit = newRec.TimeUnit;
  // Both names have been through the same conversion to capitals, so a plain strcmp is enough:
  // "easy walk" against "EASY WALK" compares equal and takes the shorter statement, which leaves
  // the name column alone.
  const bool formatted =
      std::strcmp(newName, oldName) != 0
          ? datalayer::FormatStatement(
                "UPDATE %s SET %s = '%s',%s = %u,%s = %s WHERE %s = %u and %s = %u and %s = '%s'", "Exercise",
                "ExerciseName", newName, "TimeUnit", timeUnit, "Calories", calories.text, "ExerciseGroupID", group,
                "ExerciseSubGroupID", sub, "ExerciseName", oldName)
          : datalayer::FormatStatement("UPDATE %s SET %s = %u,%s = %s WHERE %s = %u and %s = %u and %s = '%s'",
                                       "Exercise", "TimeUnit", timeUnit, "Calories", calories.text,
                                       "ExerciseGroupID", group, "ExerciseSubGroupID", sub, "ExerciseName", oldName);
  return catalog.Update(
      formatted, EngineFailure("Error:Update record in 'Exercise' failure! The details is: ", kDuplicateNameSentence));
}

// Without a name the delete covers what the ids select, and ids of 0 widen it further; pass the
// name to remove a single exercise.
bool CExerDB::DeleteExercise(short groupId, short subGroupId, const char* name) {
  return datalayer::Catalog(Database, ErrorText).DeleteItem(kExerciseShape, groupId, subGroupId, name);
}

// --- Ids and readers ----------------------------------------------------------------------------

WORD CExerDB::GetNextID(int kind) {
  // The rows follow ExerTableKind, which starts at 1: ExerciseSuitKind is 3 and reads row 2,
  // "ExerciseSuit" with "SuitID". A new kind needs its row at the matching place and a new upper
  // bound in the test below.
  static constexpr const char* kTables[][2] = {{"ExerciseGroup", "ExerciseGroupID"},
                                               {"ExerciseSubGroup", "ExerciseSubGroupID"},
                                               {"ExerciseSuit", "SuitID"},
                                               {"ExerciseSuitItem", "ID"}};
  // Must come before the indexing: a kind of 0 would read row -1 and a kind of 5 row 4, both
  // outside the array.
  if (kind < ExerciseGroupKind || kind > ExerciseSuitItemKind) return 0;
  return datalayer::Catalog(Database, ErrorText).NextID(kTables[kind - 1][0], kTables[kind - 1][1]);
}

bool CExerDB::RsToVar(CNoxRecordset& rs, ExerciseGroupRec& rec) {
  // The check for rows comes first because it supplies the sentence for an empty result set;
  // reading starts only when there is a row.
  if (!datalayer::Catalog(Database, ErrorText).HasRows(rs, kExerciseShape.noGroup)) return false;
  datalayer::RowReader row(rs);
  return row.U16(rec.ExerciseGroupID) && row.Text(rec.ExerciseGroupName, sizeof rec.ExerciseGroupName);
}

bool CExerDB::RsToVar(CNoxRecordset& rs, ExerciseSubGroupRec& rec) {
  if (!datalayer::Catalog(Database, ErrorText).HasRows(rs, kExerciseShape.noSub)) return false;
  datalayer::RowReader row(rs);
  // RowReader is given no column names, so the calls must keep the table's column order. The &&
  // chain stops at the first failed column, leaving the fields before it filled and those after it
  // as they were.
  return row.U16(rec.ExerciseGroupID) && row.U16(rec.ExerciseSubGroupID) &&
         row.Text(rec.ExerciseSubGroupName, sizeof rec.ExerciseSubGroupName);
}

bool CExerDB::RsToVar(CNoxRecordset& rs, ExerciseRec& rec) {
  if (!datalayer::Catalog(Database, ErrorText).HasRows(rs, kExerciseShape.noItem)) return false;
  datalayer::RowReader row(rs);
  // Same order as the values of InsertExercise: group, subgroup, name, time unit, calories.
  return row.U16(rec.ExerciseGroupID) && row.U16(rec.ExerciseSubGroupID) &&
         row.Text(rec.ExerciseName, sizeof rec.ExerciseName) && row.U16(rec.TimeUnit) && row.Float(rec.Calories);
}
