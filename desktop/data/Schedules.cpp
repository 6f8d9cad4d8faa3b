// Diet and exercise schedules with their items, and the activation rows that make a schedule the
// active one of a plan. Both kinds run the same steps on their own tables and failure texts.
#include <string>

#include "desktop/data/ProgramFiles.h"
#include "desktop/data/Statements.h"
#include "desktop/data/UserDB.h"

namespace {

// Builds the SQL for diet and exercise schedules, their items and their activations, and runs it
// through the shared datalayer helpers, which put failures into ErrorText and the log. The public
// CUserDB methods are mostly thin: they pick kDiet or kExer, and the common functions do the work
// on the tables and texts named by that shape. Conditions and statements all pass through the one
// StatementBuffer, so each has to be run before the next is formatted. Item inserts and single
// item deletes are written out per kind, because their columns differ.
struct Failure {
  // Joined with the engine's error text for the log; its closing colon and blank keep the two
  // apart.
  const char* prefix;
  // Stays in ErrorText once the report is done, so this is the text a caller finds there after a
  // failure.
  const char* sentence;
};

// Shared by the items of both kinds and by exercise schedule names; diet schedule names get
// kTooManyQuotesSentence instead.
constexpr char kItemNameSentence[] = "Name too long or too many quotes in name!";
// Given for a failed INSERT of an item and for a failed insert or update of an exercise schedule,
// whatever reason the engine had. The actual reason is found only in the log.
constexpr char kDuplicateSentence[] = "Duplicated or invalid name, please use another name!";

// What one kind of schedule is stored in and what its failures say.
struct ScheduleShape {
  // Table and column names enter the statements through %s without escaping, so they must stay
  // plain identifiers.
  const char* scheduleTable;
  const char* itemTable;
  const char* activationTable;
  const char* activationColumn;  // the schedule's column in the activation table
  // Handed to GetNextID so that the new key is drawn for schedules and not for another kind of
  // row.
  int scheduleKind;
  int activationKind;
  Failure selectSchedule;
  Failure selectItems;
  // Activate uses this too when it looks for the plan's earlier row, and then reports
  // activateSelect on top of it.
  Failure selectActivation;
  const char* scheduleNameSentence;  // a schedule name that cannot be escaped
  Failure insertSchedule;
  // Covers a stored row that cannot be read as well as one that does not exist; in both cases
  // nothing has been changed yet.
  Failure updateLookup;
  Failure updateDropDays;  // the drop of the days beyond a shorter period
  Failure update;
  // Indexed by the same number as the steps array in DeleteSchedule, so a change of order has to
  // be made in both places.
  Failure deleteSteps[3];  // schedule, activations, items
  Failure deleteItem;
  // Used when the items are dropped by a direct call; the same delete inside UpdateSchedule
  // reports updateDropDays.
  Failure deleteItemsAfterDay;
  Failure activateSelect;
  Failure activateInsert;
  Failure deactivate;
  Failure adjust;
  // Kept apart from insertSchedule because that sentence blames the name for exercise schedules,
  // which would mislead when the keys have run out.
  const char* scheduleNoKeySentence;  // no key left for another schedule
};

// One wording for all three steps of deleting a diet schedule and for the day drop of an update;
// the prefix in the log tells which step it was.
constexpr char kDeleteDietSentence[] = "Delete diet schedule failure! Please try again!";
// Serves both the lookup and the write of an update. Their prefixes are equal as well, so only the
// engine's details in the log tell them apart.
constexpr char kUpdateDietSentence[] = "Update diet schedule failure! Please try again!";
constexpr char kDietItemDeletePrefix[] = "Error:Delete record in 'DietScheduleItem' failure! The details is: ";
// Shared by the four places of kExer that delete items. Three of their prefixes name the occasion
// or table differently, which helps when reading the log.
constexpr char kExerItemDeleteSentence[] = "Delete exercise schedule item failure!";
// Used twice by InsertExerciseScheduleItem, for a missing key and for a failed INSERT; it stands
// outside the shape because item inserts do not go through the shared functions.
constexpr char kExerItemInsertPrefix[] = "Error:Insert record in 'ExerciseScheduleItem' failure! The details is: ";
constexpr char kDietItemInsertPrefix[] = "Error:Insert record in 'DietSchdItem' failure! The details is: ";

// Filled by position, so the entries must follow the field order of ScheduleShape. Many neighbours
// have the same type: two swapped entries would still compile and show up only as a wrong table or
// a wrong message.
constexpr ScheduleShape kDiet = {
    "DietSchedule",
    "DietScheduleItem",
    "DietSchdRS",
    "DietScheduleID",
    kDietScheduleKind,
    kDietSchdRSKind,
    {"Error:Select record in 'DietSchedule' failure! The details is: ",
     "Look for diet Schedule failue! please try again!"},
    {"Error:Select record in 'DietScheduleItem' failure! The details is: ",
     "Did not find selected diet schedule item!"},
    {"Error:Select record in 'DietSchdRS' failure! The details is: ", "Did not find selected active diet schedule!"},
    kTooManyQuotesSentence,
    {"Error:Insert record in 'DietSchedule' failure! The details is: ",
     "Insert into diet schedule failue! please try again!"},
    {"Error:Update record in 'DietSchedule' failure! The details is: ", kUpdateDietSentence},
    {kDietItemDeletePrefix, kDeleteDietSentence},
    {"Error:Update record in 'DietSchedule' failure! The details is: ", kUpdateDietSentence},
    {{"Error:Delete record in 'DietSchedule' failure! The details is: ", kDeleteDietSentence},
     {"Error:Delete record in 'DietScheduleRS' failure! The details is: ", kDeleteDietSentence},
     {kDietItemDeletePrefix, kDeleteDietSentence}},
    {kDietItemDeletePrefix, "Delete diet schedule item failure!"},
    {kDietItemDeletePrefix, "Delete diet schedule item failure!"},
    {"Error:Select record in 'DietScheduleRS' failure! The details is: ",
     "Did not find selected active diet schedule!"},
    {"Error:Insert record in 'DietScheduleRS' failure! The details is: ", "Activate selected diet schedule failure!"},
    {"Error:Delete record in 'DietSchdRS' failure! The details is: ", "Deactivate selected diet schedule failure!"},
    {"Error:Update record in 'DietSchdRS' failure! The details is: ", "Adjust selected diet schedule failure!"},
    "Insert into diet schedule failue! please try again!",
};

// Positional like kDiet, but the texts differ in more than the kind: a failed insert or update
// points at the name through kDuplicateSentence, and a name that cannot be escaped gets the
// sentence used for items.
constexpr ScheduleShape kExer = {
    "ExerciseSchedule",
    "ExerciseScheduleItem",
    "ExerSchdRS",
    "ExerScheduleID",
    kExerciseScheduleKind,
    kExerSchdRSKind,
    {"Error:Select record in 'ExerciseSchedule' failure! The details is: ", "Did not find selected exercise schedule!"},
    {"Error:Select record in 'ExerciseScheduleItem' failure! The details is: ",
     "Did not find selected exercise schedule item!"},
    {"Error:Select record in 'ExerSchdRS' failure! The details is: ", "Did not find selected exercise schedule!"},
    kItemNameSentence,
    {"Error:Insert record in 'ExerciseSchedule' failure! The details is: ", kDuplicateSentence},
    {"Error:Update record in 'ExerSchedule' failure! The details is: ", kDuplicateSentence},
    {"Error:Delete record in 'ExerScheduleItem' failure when we modify exercise schedule, The details is: ",
     kExerItemDeleteSentence},
    {"Error:Update record in 'ExerciseSchedule' failure! The details is: ", kDuplicateSentence},
    {{"Error:Delete record in 'ExerciseSchedule' failure! The details is: ", "Delete exercise schedule failure!"},
     {"Error:Delete record in 'ExerciseScheduleRS' failure! The details is: ",
      "Deactivate selected exercise schedule failure!"},
     {"Error:Delete record in 'ExerciseScheduleItem' failure when we delete exercise schedule! The details is: ",
      kExerItemDeleteSentence}},
    {"Error:Delete record in 'ExerciseScheduleItem' failure! The details is: ", kExerItemDeleteSentence},
    {"Error:Delete record in 'ExerScheduleItem' failure! The details is: ", kExerItemDeleteSentence},
    {"Error:Select record in 'ExerScheduleRS' failure! The details is: ", "Did not find selected exercise schedule!"},
    {"Error:Insert record in 'ExerScheduleRS' failure! The details is: ",
     "Activate selected exercise schedule failure!"},
    {"Error:Delete record in 'ExerSchdRS' failure! The details is: ", "Deactivate selected exercise schedule failure!"},
    {"Error:Update record in 'ExerSchdRS' failure! The details is: ", "Adjust selected exercise schedule failure!"},
    "Insert exercise schedule failure! please try again!",
};

// Opens rs on the rows that match the condition in StatementBuffer. The argument `formatted` is
// the result of the call that wrote the condition, and since arguments are evaluated first, the
// buffer is filled by the time the body reads it. True means that the select ran, not that it
// found rows; for that, look at GetRecordCount().
bool Select(CUserDB& db, CNoxRecordset& rs, const char* table, bool formatted, const Failure& failure,
            const char* order = nullptr) {
  return datalayer::SelectRows(db.Database, db.ErrorText, rs, table, formatted, order, failure.prefix,
                               failure.sentence);
}

// Takes a whole statement from StatementBuffer. When `formatted` is false nothing is run, and the
// report says that the statement was too long.
bool Run(CUserDB& db, datalayer::StatementKind kind, bool formatted, const Failure& failure) {
  return datalayer::RunStatement(db.Database, db.ErrorText, kind, formatted, failure.prefix, failure.sentence);
}

// Unlike Run, expects only the WHERE condition in StatementBuffer, as the table name is passed
// separately.
bool Delete(CUserDB& db, const char* table, bool formatted, const Failure& failure) {
  return datalayer::DeleteRows(db.Database, db.ErrorText, table, formatted, failure.prefix, failure.sentence);
}

// "WHERE a = x AND b=y" when both numbers are given, else the condition on the first (none for 0).
bool FormatPairCondition(const char* first, WORD firstValue, const char* second, WORD secondValue) {
  // The second number counts only together with the first. The values (5, 3) give both conditions
  // and (5, 0) only the first, while (0, 3) gives no condition at all and so reaches every row.
  if (firstValue != 0 && secondValue != 0) {
    // unsigned{} turns the WORD into exactly the type that %u reads from the variable arguments.
    return datalayer::FormatStatement("WHERE %s = %u AND %s=%u", first, unsigned{firstValue}, second,
                                      unsigned{secondValue});
  }
  return firstValue == 0 ? datalayer::FormatStatement("%s", "")
                         : datalayer::FormatStatement("WHERE %s = %u", first, unsigned{firstValue});
}

// Passes no engine details, because the name was refused before any statement was run. The
// constant false lets a caller report and leave in one return statement.
bool ReportItemName(char* errorText) {
  datalayer::ReportFailure(errorText, kQuoteFailureText, nullptr, kItemNameSentence);
  return false;
}

// Draws a key, stores it in rec->ScheduleID and inserts the row. The record keeps that key even if
// the name is refused or the INSERT fails, so only the return value tells whether the schedule
// exists. A null rec gives false without a report.
template <typename Schedule>
bool InsertSchedule(CUserDB& db, const ScheduleShape& shape, Schedule* rec) {
  if (!rec) return false;
  const DWORD id = db.GetNextID(shape.scheduleKind);
  if (id == 0) return datalayer::ReportNoFreeKey(db.ErrorText, shape.insertSchedule.prefix, shape.scheduleNoKeySentence);
  rec->ScheduleID = static_cast<WORD>(id);
  // The escaped name lives in a static buffer that the next PrepareName for slot 0 overwrites, so
  // it has to be formatted into the statement before another name is prepared. The false keeps the
  // user's spelling, whereas item names are upper-cased.
  const char* name = datalayer::PrepareName(0, rec->ScheduleName, false);
  if (!name) {
    datalayer::ReportFailure(db.ErrorText, kQuoteFailureText, nullptr, shape.scheduleNameSentence);
    return false;
  }
  // VALUES comes without a column list, so the arguments must keep the column order of the table:
  // key, name, weekly flag, frequency.
  const bool formatted = datalayer::FormatStatement("INSERT INTO %s VALUES(%u,'%s',%u,%u)", shape.scheduleTable,
                                                    unsigned{rec->ScheduleID}, name, unsigned{rec->WeeklySchedule},
                                                    unsigned{rec->Frequency});
  return Run(db, datalayer::StatementKind::kInsert, formatted, shape.insertSchedule);
}

// Deletes the items whose DayNo is greater than dayNo, so dayNo is the last day kept: with 7, the
// items of day 8 and later go. The failure is a parameter because a direct call and an update
// report different texts.
bool DeleteItemsAfterDay(CUserDB& db, const ScheduleShape& shape, WORD scheduleID, WORD dayNo,
                         const Failure& failure) {
  // Schedule 0 is refused before any statement is built, and ErrorText keeps what it held.
  if (scheduleID == 0) return false;
  const bool formatted = datalayer::FormatStatement("WHERE %s = %u and %s > %u", "ScheduleID", unsigned{scheduleID},
                                                    "DayNo", unsigned{dayNo});
  return Delete(db, shape.itemTable, formatted, failure);
}

// Reads the stored row to learn the old period, drops the items beyond a shorter new one, then
// writes name, weekly flag and frequency. ScheduleID serves only to find the row. A null rec gives
// false without a report.
template <typename Schedule>
bool UpdateSchedule(CUserDB& db, const ScheduleShape& shape, const Schedule* rec) {
  if (!rec) return false;
  Schedule stored{};
  {
    // The inner block ends the recordset's life before the delete and the update below work on the
    // same table set.
    CNoxRecordset rs;
    const bool formatted = datalayer::FormatStatement("WHERE %s = %u", "ScheduleID", unsigned{rec->ScheduleID});
    if (!Select(db, rs, shape.scheduleTable, formatted, shape.updateLookup)) return false;
    // A select without a match still succeeds, so a schedule that does not exist has to be caught
    // here, together with a row that cannot be converted.
    if (rs.GetRecordCount() == 0 || !db.RsToVar(rs, &stored)) {
      datalayer::ReportFailure(db.ErrorText, shape.updateLookup.prefix, db.Database.GetErrorText(),
                               shape.updateLookup.sentence);
      return false;
    }
  }
  // The period is written even when its dropped days keep their items.
  if (stored.Frequency > rec->Frequency) {
    // Shortening a period from 14 to 7 removes the items of days 8 to 14. An equal or longer
    // period does not get here and keeps all items.
    DeleteItemsAfterDay(db, shape, rec->ScheduleID, rec->Frequency, shape.updateDropDays);
  }
  const char* name = datalayer::PrepareName(0, rec->ScheduleName, false);
  if (!name) {
    datalayer::ReportFailure(db.ErrorText, kQuoteFailureText, nullptr, shape.scheduleNameSentence);
    return false;
  }
  // Has to be formatted after the delete above, which writes its own condition into the same
  // StatementBuffer.
  const bool formatted = datalayer::FormatStatement(
      "UPDATE %s SET %s='%s',%s=%u,%s=%u WHERE %s=%u", shape.scheduleTable, "ScheduleName", name, "WeeklySchedule",
      unsigned{rec->WeeklySchedule}, "Frequency", unsigned{rec->Frequency}, "ScheduleID", unsigned{rec->ScheduleID});
  return Run(db, datalayer::StatementKind::kUpdate, formatted, shape.update);
}

// The three deletes are one statement: a failure of any of them leaves the schedule, its
// activations and its items as they were, and the sentence names the file that could not be changed.
bool DeleteSchedule(CUserDB& db, const ScheduleShape& shape, WORD scheduleID) {
  // Table and key column of each step. The activation table refers to the schedule through its own
  // column, DietScheduleID or ExerScheduleID, while the other two call it ScheduleID.
  const char* const steps[3][2] = {{shape.scheduleTable, "ScheduleID"},
                                   {shape.activationTable, shape.activationColumn},
                                   {shape.itemTable, "ScheduleID"}};
  // Declared outside the lambda and captured by reference, so the index of the failed step is
  // still known after RunAsOneStatement returns.
  int step = 0;
  const auto run = [&] {
    // Stops at the first failure with step still pointing at it: a failed delete of the
    // activations leaves 1. After three successes step is 3.
    for (step = 0; step < 3; ++step) {
      const bool formatted = CUserDB::FormatNumberCondition(steps[step][1], scheduleID);
      if (!Delete(db, steps[step][0], formatted, shape.deleteSteps[step])) return false;
    }
    return true;
  };
  // The texts passed here are reported only if all three deletes succeed and the statement as a
  // whole still fails; a failed delete has reported its own by then.
  if (datalayer::RunAsOneStatement(db.Database, db.ErrorText, run, shape.deleteSteps[0].prefix,
                                   shape.deleteSteps[0].sentence)) {
    return true;
  }
  // With step at 3 no single delete is to blame, and 3 would index past the end of deleteSteps, so
  // the sentence of the schedule itself is taken.
  const std::string sentence = std::string(shape.deleteSteps[step < 3 ? step : 0].sentence) +
                               " Nothing of the schedule was deleted: the database file \"" +
                               datalayer::DatabasePath(db.Database) + "\" could not be changed.";
  // Replaces only the sentence in ErrorText; the technical details went to the log with the
  // earlier report.
  datalayer::SetErrorText(db.ErrorText, sentence.c_str());
  return false;
}

// Compares both numbers even if one of them is 0, unlike FormatPairCondition, so a zero does not
// widen the delete to other rows.
bool Deactivate(CUserDB& db, const ScheduleShape& shape, WORD programID, WORD scheduleID) {
  const bool formatted = datalayer::FormatStatement("WHERE %s = %u AND %s = %u", "ProgramID", unsigned{programID},
                                                    shape.activationColumn, unsigned{scheduleID});
  return Delete(db, shape.activationTable, formatted, shape.deactivate);
}

// One activation row per plan and kind: the plan's earlier row goes before the new one is written.
template <typename Activation>
bool Activate(CUserDB& db, const ScheduleShape& shape, WORD programID, WORD scheduleID, DWORD startDate,
              DWORD lastExDate, WORD lastExDayNo, WORD Activation::*scheduleField) {
  // The key comes first, so that an activation refused for want of one leaves the plan's earlier
  // row in place.
  const DWORD id = db.GetNextID(shape.activationKind);
  if (id == 0) return datalayer::ReportNoFreeKey(db.ErrorText, shape.activateInsert.prefix, shape.activateInsert.sentence);
  {
    CNoxRecordset rs;
    // The 0 leaves the schedule out of the condition, since an earlier activation has to be found
    // whichever schedule it names.
    const bool formatted = FormatPairCondition("ProgramID", programID, shape.activationColumn, 0);
    if (!Select(db, rs, shape.activationTable, formatted, shape.selectActivation)) {
      // Select has already reported selectActivation. This second report puts the sentence about
      // activating in its place, and the log holds both.
      datalayer::ReportFailure(db.ErrorText, shape.activateSelect.prefix, db.Database.GetErrorText(),
                               shape.activateSelect.sentence);
      return false;
    }
    // Without a plan the select answers every plan's rows, none of which is this plan's to replace.
    Activation earlier{};
    if (rs.GetRecordCount() > 0 && db.RsToVar(rs, &earlier) && earlier.ProgramID == programID) {
      // Takes the schedule number from the stored row, because the earlier schedule is usually not
      // the one being activated now.
      Deactivate(db, shape, earlier.ProgramID, earlier.*scheduleField);
    }
  }
  // The order of the values is plan, schedule, start date, last date, last day and key; here the
  // key comes last, while a schedule row has it first. The select and the delete above use the
  // same StatementBuffer, so the INSERT cannot be formatted any earlier.
  const bool formatted = datalayer::FormatStatement(
      "INSERT INTO %s VALUES(%u,%u,%ld,%ld,%u,%ld)", shape.activationTable, unsigned{programID}, unsigned{scheduleID},
      long{startDate}, long{lastExDate}, unsigned{lastExDayNo}, long{id});
  return Run(db, datalayer::StatementKind::kInsert, formatted, shape.activateInsert);
}

// Moves only LastExDate and LastExDayNo of the row that matches both plan and schedule; its
// StartDate and key stay as they were.
bool Adjust(CUserDB& db, const ScheduleShape& shape, WORD programID, WORD scheduleID, DWORD lastExDate,
            WORD lastExDayNo) {
  const bool formatted = datalayer::FormatStatement(
      "UPDATE %s SET %s=%ld, %s=%u WHERE %s=%u and %s=%u", shape.activationTable, "LastExDate", long{lastExDate},
      "LastExDayNo", unsigned{lastExDayNo}, "ProgramID", unsigned{programID}, shape.activationColumn,
      unsigned{scheduleID});
  return Run(db, datalayer::StatementKind::kUpdate, formatted, shape.adjust);
}

}  // namespace

// --- Selecting ----------------------------------------------------------------------------------

bool CUserDB::SelectDietSchedule(CNoxRecordset& rs, WORD scheduleID) {
  return Select(*this, rs, kDiet.scheduleTable, FormatNumberCondition("ScheduleID", scheduleID),
                kDiet.selectSchedule);
}

// Leaves the building of the condition to SelectByName, which is why prefix and sentence are
// passed singly and not as a Failure.
bool CUserDB::SelectDietScheduleByName(CNoxRecordset& rs, const char* name) {
  return SelectByName(rs, kDiet.scheduleTable, "ScheduleName", name, kDiet.selectSchedule.prefix,
                      kDiet.selectSchedule.sentence);
}

bool CUserDB::SelectExerciseSchedule(CNoxRecordset& rs, WORD scheduleID) {
  return Select(*this, rs, kExer.scheduleTable, FormatNumberCondition("ScheduleID", scheduleID), kExer.selectSchedule);
}

bool CUserDB::SelectDietScheduleItems(CNoxRecordset& rs, WORD scheduleID) {
  return Select(*this, rs, kDiet.itemTable, FormatNumberCondition("ScheduleID", scheduleID), kDiet.selectItems);
}

// A zero dayNo selects all days of the schedule. With a zero scheduleID the day is ignored as well
// and every item is selected.
bool CUserDB::SelectDietScheduleItemsOfDay(CNoxRecordset& rs, WORD scheduleID, WORD dayNo) {
  return Select(*this, rs, kDiet.itemTable, FormatPairCondition("ScheduleID", scheduleID, "DayNo", dayNo),
                kDiet.selectItems);
}

// The day counts only with a schedule, and the meal only with both. The values (4, 2, 1) select
// one meal of day 2, (4, 0, 1) go by schedule 4 alone, and (4, 2, 0) select the whole of day 2 in
// the order of its meals.
bool CUserDB::SelectDietScheduleItemsOfMeal(CNoxRecordset& rs, WORD scheduleID, WORD dayNo, WORD mealType) {
  if (scheduleID == 0 || dayNo == 0 || mealType != 0) {
    const bool formatted =
        scheduleID != 0 && dayNo != 0
            ? datalayer::FormatStatement("WHERE %s = %u AND %s=%u AND %s=%u", "ScheduleID", unsigned{scheduleID},
                                         "DayNo", unsigned{dayNo}, "MealType", unsigned{mealType})
            : FormatNumberCondition("ScheduleID", scheduleID);
    return Select(*this, rs, kDiet.itemTable, formatted, kDiet.selectItems);
  }
  // Only the whole-day case is left here, with schedule and day both given, so the pair condition
  // has both parts. It is also the only item select that asks for an order.
  return Select(*this, rs, kDiet.itemTable, FormatPairCondition("ScheduleID", scheduleID, "DayNo", dayNo),
                kDiet.selectItems, "MealType asc");
}

bool CUserDB::SelectExerciseScheduleItems(CNoxRecordset& rs, WORD scheduleID) {
  return Select(*this, rs, kExer.itemTable, FormatNumberCondition("ScheduleID", scheduleID), kExer.selectItems);
}

// Narrows like the diet version: (4, 0) gives all items of schedule 4, and (0, 3) gives every
// item.
bool CUserDB::SelectExerciseScheduleItemsOfDay(CNoxRecordset& rs, WORD scheduleID, WORD dayNo) {
  return Select(*this, rs, kExer.itemTable, FormatPairCondition("ScheduleID", scheduleID, "DayNo", dayNo),
                kExer.selectItems);
}

// Also finds a schedule's activations across all plans: (0, 7) selects by schedule 7.
// FormatPairCondition alone would drop the 7 along with the missing plan, hence the separate
// branch.
bool CUserDB::SelectDietSchdRS(CNoxRecordset& rs, WORD programID, WORD dietScheduleID) {
  const bool formatted = programID != 0 ? FormatPairCondition("ProgramID", programID, kDiet.activationColumn,
                                                              dietScheduleID)
                                        : FormatNumberCondition(kDiet.activationColumn, dietScheduleID);
  return Select(*this, rs, kDiet.activationTable, formatted, kDiet.selectActivation);
}

// Goes by the plan first: with programID 0 the schedule number is not used either, and no
// condition is set.
bool CUserDB::SelectExerSchdRS(CNoxRecordset& rs, WORD programID, WORD exerScheduleID) {
  return Select(*this, rs, kExer.activationTable,
                FormatPairCondition("ProgramID", programID, kExer.activationColumn, exerScheduleID),
                kExer.selectActivation);
}

// --- Schedules ----------------------------------------------------------------------------------

bool CUserDB::InsertDietSchedule(DietScheduleRec* rec) { return InsertSchedule(*this, kDiet, rec); }

// The template takes the record type from rec, and the new key comes back in rec->ScheduleID.
bool CUserDB::InsertExerciseSchedule(ExerciseScheduleRec* rec) { return InsertSchedule(*this, kExer, rec); }

bool CUserDB::UpdateDietSchedule(const DietScheduleRec* rec) { return UpdateSchedule(*this, kDiet, rec); }

bool CUserDB::UpdateExerciseSchedule(const ExerciseScheduleRec* rec) { return UpdateSchedule(*this, kExer, rec); }

// Takes the schedule away from every plan that has it activated, along with its items.
bool CUserDB::DeleteDietSchedule(WORD scheduleID) { return DeleteSchedule(*this, kDiet, scheduleID); }

bool CUserDB::DeleteExerciseSchedule(WORD scheduleID) { return DeleteSchedule(*this, kExer, scheduleID); }

// --- Items --------------------------------------------------------------------------------------

bool CUserDB::InsertDietScheduleItem(const DietScheduleItemRec* rec) {
  if (!rec) return false;
  // The true upper-cases the name. DeleteDietScheduleItem prepares its name the same way, so that
  // its comparison meets the stored form.
  const char* name = datalayer::PrepareName(0, rec->FoodName, true);
  if (!name) return ReportItemName(ErrorText);
  // The key goes only into the last column of the new row; rec is const, so the caller does not
  // get it back.
  const DWORD id = GetNextID(kDietScheduleItemKind);
  if (id == 0) return datalayer::ReportNoFreeKey(ErrorText, kDietItemInsertPrefix, "Insert diet schedule item failure!");
  using datalayer::NumberText;
  // NumberText supplies each value as text for a %s. The temporaries live until the end of this
  // full expression, so FormatStatement can still read them; do not carry a .text over into a
  // later statement. The values stand in column order, with the key last.
  const bool formatted = datalayer::FormatStatement(
      "INSERT INTO %s VALUES(%u,'%s',%u,%u,%u,%u,%s,%u,%s,%s,%s,%s,%s,%s,%s,%s,%s,%ld)", kDiet.itemTable,
      unsigned{rec->ScheduleID}, name, unsigned{rec->FoodGroupID}, unsigned{rec->FoodSubGroupID},
      unsigned{rec->DayNo}, unsigned{rec->MealType}, NumberText(rec->Quantity).text, unsigned{rec->Units},
      NumberText(rec->Calories).text, NumberText(rec->Fat).text, NumberText(rec->SaturatedFat).text,
      NumberText(rec->Protein).text, NumberText(rec->Carbohydrates).text, NumberText(rec->Fiber).text,
      NumberText(rec->Sugar).text, NumberText(rec->Cholesterol).text, NumberText(rec->Sodium).text, long{id});
  return Run(*this, datalayer::StatementKind::kInsert, formatted,
             {kDietItemInsertPrefix, kDuplicateSentence});
}

// Follows the same steps as the diet insert: upper-cased name first, then the key, then one INSERT
// with the key as its last value. A null rec gives false without a report.
bool CUserDB::InsertExerciseScheduleItem(const ExerciseScheduleItemRec* rec) {
  if (!rec) return false;
  const char* name = datalayer::PrepareName(0, rec->ExerciseName, true);
  if (!name) return ReportItemName(ErrorText);
  const DWORD id = GetNextID(kExerciseScheduleItemKind);
  if (id == 0) return datalayer::ReportNoFreeKey(ErrorText, kExerItemInsertPrefix, "Insert exercise schedule item failure!");
  const bool formatted = datalayer::FormatStatement(
      "INSERT INTO %s VALUES(%u,'%s',%u,%u,%u,%s,%s,%ld)", kExer.itemTable, unsigned{rec->ScheduleID}, name,
      unsigned{rec->ExerciseGroupID}, unsigned{rec->ExerciseSubGroupID}, unsigned{rec->DayNo},
      datalayer::NumberText(rec->TimeSpent).text, datalayer::NumberText(rec->CaloriesBurnt).text, long{id});
  return Run(*this, datalayer::StatementKind::kInsert, formatted,
             {kExerItemInsertPrefix, kDuplicateSentence});
}

// Finds the row by its contents and not by its key: schedule, name, both group numbers, day and
// meal must all match. Items that agree in these go together, even if their quantities differ.
bool CUserDB::DeleteDietScheduleItem(const DietScheduleItemRec* rec) {
  bool formatted = datalayer::FormatStatement("%s", "");
  if (rec) {
    const char* name = datalayer::PrepareName(0, rec->FoodName, true);
    if (!name) return ReportItemName(ErrorText);
    formatted = datalayer::FormatStatement(
        "WHERE %s = %u and %s='%s' and %s=%u and %s=%u and %s=%u and %s=%u", "ScheduleID", unsigned{rec->ScheduleID},
        "FoodName", name, "FoodGroupID", unsigned{rec->FoodGroupID}, "FoodSubGroupID", unsigned{rec->FoodSubGroupID},
        "DayNo", unsigned{rec->DayNo}, "MealType", unsigned{rec->MealType});
  }
  return Delete(*this, kDiet.itemTable, formatted, kDiet.deleteItem);
}

// Matches like the diet version but without a meal. TimeSpent is not compared, so the same
// exercise entered twice for one day is deleted in both rows.
bool CUserDB::DeleteExerciseScheduleItem(const ExerciseScheduleItemRec* rec) {
  bool formatted = datalayer::FormatStatement("%s", "");
  if (rec) {
    const char* name = datalayer::PrepareName(0, rec->ExerciseName, true);
    if (!name) return ReportItemName(ErrorText);
    formatted = datalayer::FormatStatement(
        "WHERE %s = %u and %s='%s' and %s=%u and %s=%u and %s=%u", "ScheduleID", unsigned{rec->ScheduleID},
        "ExerciseName", name, "ExerciseGroupID", unsigned{rec->ExerciseGroupID}, "ExerciseSubGroupID",
        unsigned{rec->ExerciseSubGroupID}, "DayNo", unsigned{rec->DayNo});
  }
  return Delete(*this, kExer.itemTable, formatted, kExer.deleteItem);
}

bool CUserDB::DeleteDietScheduleItemsAfterDay(WORD scheduleID, WORD dayNo) {
  return DeleteItemsAfterDay(*this, kDiet, scheduleID, dayNo, kDiet.deleteItemsAfterDay);
}

bool CUserDB::DeleteExerciseScheduleItemsAfterDay(WORD scheduleID, WORD dayNo) {
  return DeleteItemsAfterDay(*this, kExer, scheduleID, dayNo, kExer.deleteItemsAfterDay);
}

// --- Activation ---------------------------------------------------------------------------------

bool CUserDB::ActivateDietSchedule(WORD programID, WORD dietScheduleID, DWORD startDate, DWORD lastExDate,
                                   WORD lastExDayNo) {
  // The member pointer tells the shared template which record field holds the schedule number, and
  // it also settles which activation type the template reads.
  return Activate(*this, kDiet, programID, dietScheduleID, startDate, lastExDate, lastExDayNo,
                  &DietSchdRSRec::DietScheduleID);
}

// Takes just these five fields from rec; the stored row gets a freshly drawn key.
bool CUserDB::ActivateDietSchedule(const DietSchdRSRec& rec) {
  return ActivateDietSchedule(rec.ProgramID, rec.DietScheduleID, rec.StartDate, rec.LastExDate, rec.LastExDayNo);
}

bool CUserDB::ActivateExerciseSchedule(WORD programID, WORD exerScheduleID, DWORD startDate, DWORD lastExDate,
                                       WORD lastExDayNo) {
  return Activate(*this, kExer, programID, exerScheduleID, startDate, lastExDate, lastExDayNo,
                  &ExerSchdRSRec::ExerScheduleID);
}

bool CUserDB::ActivateExerciseSchedule(const ExerSchdRSRec& rec) {
  return ActivateExerciseSchedule(rec.ProgramID, rec.ExerScheduleID, rec.StartDate, rec.LastExDate,
                                  rec.LastExDayNo);
}

bool CUserDB::DeactivateDietSchedule(WORD programID, WORD dietScheduleID) {
  return Deactivate(*this, kDiet, programID, dietScheduleID);
}

// Reads only the two numbers that identify the row, so the dates in rec need not agree with the
// stored ones.
bool CUserDB::DeactivateDietSchedule(const DietSchdRSRec& rec) {
  return Deactivate(*this, kDiet, rec.ProgramID, rec.DietScheduleID);
}

bool CUserDB::DeactivateExerciseSchedule(WORD programID, WORD exerScheduleID) {
  return Deactivate(*this, kExer, programID, exerScheduleID);
}

bool CUserDB::DeactivateExerciseSchedule(const ExerSchdRSRec& rec) {
  return Deactivate(*this, kExer, rec.ProgramID, rec.ExerScheduleID);
}

bool CUserDB::AdjustDietSchedule(WORD programID, WORD dietScheduleID, DWORD lastExDate, WORD lastExDayNo) {
  return Adjust(*this, kDiet, programID, dietScheduleID, lastExDate, lastExDayNo);
}

bool CUserDB::AdjustExerciseSchedule(WORD programID, WORD exerScheduleID, DWORD lastExDate, WORD lastExDayNo) {
  return Adjust(*this, kExer, programID, exerScheduleID, lastExDate, lastExDayNo);
}

// --- Starting a schedule on a date --------------------------------------------------------------

StartDatePlace PlaceOfStartDate(DWORD startDate, const ProgramRec& plan) {
  // Both limits belong to the plan: a start on plan.StartDate or on plan.EndDate counts as inside.
  // The dates are compared as plain numbers, which requires that a later date is also a larger
  // DWORD.
  if (startDate < plan.StartDate) return StartDatePlace::kBeforePlan;
  if (startDate > plan.EndDate) return StartDatePlace::kAfterPlan;
  return StartDatePlace::kInsidePlan;
}

namespace {

// Fills an activation record without touching the database; storing it takes a separate call. The
// last date is set to the day before the start. rec must not be null, and it stays untouched if
// that day cannot be computed.
template <typename Activation, typename Schedule>
bool MakeActivation(WORD programID, const Schedule& schedule, DWORD startDate, SundayNumber sunday,
                    WORD Activation::*scheduleField, Activation* rec) {
  DWORD dayBefore = startDate;
  if (!AddDays(dayBefore, -1)) return false;
  WORD dayNo = 0;
  if (schedule.WeeklySchedule) {
    dayNo = WeekdayOf(dayBefore);
    // For a start on a Monday the day before is a Sunday, which WeekdayOf gives as 0; kSeven turns
    // it into 7. A schedule that is not weekly keeps day 0 whatever the date.
    if (dayNo == 0 && sunday == SundayNumber::kSeven) dayNo = 7;
  }
  *rec = {};
  rec->ProgramID = programID;
  rec->*scheduleField = schedule.ScheduleID;
  rec->StartDate = startDate;
  rec->LastExDate = dayBefore;
  rec->LastExDayNo = dayNo;
  return true;
}

}  // namespace

// The choice of `sunday` matters only for a weekly schedule that starts on a Monday; otherwise
// both settings give the same record.
bool MakeExerciseActivation(WORD programID, const ExerciseScheduleRec& schedule, DWORD startDate,
                            SundayNumber sunday, ExerSchdRSRec* rec) {
  return MakeActivation(programID, schedule, startDate, sunday, &ExerSchdRSRec::ExerScheduleID, rec);
}
