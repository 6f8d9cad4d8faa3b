/*
 * Gives the diet and the exercise schedules one set of operations, by converting between their own
 * records and the common ScheduleRecord and ScheduleActivation. Templates written once for both
 * kinds are bound to each kind's tables in two constant shapes, and the functions after them see
 * only a shape. Inserts and updates read the schedule back, so that the caller ends with what the
 * table holds. Id 0 needs care throughout, since the selects take it for every row.
 */
#include "desktop/data/ScheduleShape.h"

#include "desktop/data/DataManager.h"

namespace datalayer {

namespace {

CUserDB& Users() { return theDataManager.UserDatabase; }

// `select` picks the table and Schedule the record its rows are read into. `out` counts only after
// true: rows read before a failing one stay in it. A select without rows is a success with an
// empty vector.
template <typename Schedule>
bool ReadSchedules(bool (CUserDB::*select)(CNoxRecordset&, WORD), WORD id, std::vector<ScheduleRecord>& out) {
  out.clear();
  CNoxRecordset rs;
  if (!(Users().*select)(rs, id)) return false;
  return ForEachRow(rs, [&] {
    Schedule row{};
    if (!Users().RsToVar(rs, &row)) return false;
    out.push_back(AsScheduleRecord(row));
    return true;
  });
}

// One schedule by its id: a schedule that is not there is a failure, with a sentence.
template <typename Schedule>
bool ReadOneSchedule(bool (CUserDB::*select)(CNoxRecordset&, WORD), WORD id, ScheduleRecord& out) {
  std::vector<ScheduleRecord> found;
  // Id 0 would select every schedule, and the first of them would pass for the one asked for.
  if (id == 0) {
    SetErrorText(theDataManager.ErrorText, kNoScheduleSentence);
    return false;
  }
  if (!ReadSchedules<Schedule>(select, id, found)) return false;
  // ReadSchedules does not count an empty set as an error, so the sentence for it has to be set
  // here.
  if (found.empty()) {
    SetErrorText(theDataManager.ErrorText, "Record Not Found!");
    return false;
  }
  out = found.front();
  return true;
}

// The two activation records name their schedule id differently, DietScheduleID and
// ExerScheduleID; the member pointer lets one body read either.
template <typename Activation, WORD Activation::*ScheduleField>
bool ReadActivations(bool (CUserDB::*select)(CNoxRecordset&, WORD, WORD), WORD plan, WORD schedule,
                     std::vector<ScheduleActivation>& out) {
  out.clear();
  CNoxRecordset rs;
  if (!(Users().*select)(rs, plan, schedule)) return false;
  return ForEachRow(rs, [&] {
    Activation row{};
    if (!Users().RsToVar(rs, &row)) return false;
    // The values follow the field order of ScheduleActivation. Both ids are WORD and both dates
    // DWORD, so a swapped pair would still compile.
    out.push_back({row.ProgramID, row.*ScheduleField, row.StartDate, row.LastExDate, row.LastExDayNo});
    return true;
  });
}

// The way back from ReadActivations: the common ScheduleID goes into the kind's own field.
template <typename Activation, WORD Activation::*ScheduleField>
Activation AsKindActivation(const ScheduleActivation& row) {
  Activation kind{};
  kind.ProgramID = row.ProgramID;
  kind.*ScheduleField = row.ScheduleID;
  kind.StartDate = row.StartDate;
  kind.LastExDate = row.LastExDate;
  kind.LastExDayNo = row.LastExDayNo;
  return kind;
}

}  // namespace

// The entries are matched to ScheduleShape's fields by position alone. Activate and deactivate
// have the same type, as do the two Sunday numbers, so the compiler would not notice them
// exchanged. The lambdas capture nothing, which is what lets them become plain function pointers.
const ScheduleShape kDietScheduleShape = {
    [](std::vector<ScheduleRecord>& out) {
      return ReadSchedules<DietScheduleRec>(&CUserDB::SelectDietSchedule, 0, out);
    },
    [](WORD id, ScheduleRecord& out) { return ReadOneSchedule<DietScheduleRec>(&CUserDB::SelectDietSchedule, id, out); },
    [](ScheduleRecord& rec) {
      DietScheduleRec kind = AsKindRecord<DietScheduleRec>(rec);
      if (!Users().InsertDietSchedule(&kind)) return false;
      // The insert puts the new ScheduleID into `kind`, a local copy; without copying it back the
      // caller would still hold the old id and could not read the row again.
      rec = AsScheduleRecord(kind);
      return true;
    },
    [](const ScheduleRecord& rec) {
      const DietScheduleRec kind = AsKindRecord<DietScheduleRec>(rec);
      return Users().UpdateDietSchedule(&kind);
    },
    [](WORD id) { return Users().DeleteDietSchedule(id); },
    [](WORD plan, WORD schedule, std::vector<ScheduleActivation>& out) {
      return ReadActivations<DietSchdRSRec, &DietSchdRSRec::DietScheduleID>(&CUserDB::SelectDietSchdRS, plan,
                                                                             schedule, out);
    },
    [](const ScheduleActivation& row) {
      return Users().ActivateDietSchedule(AsKindActivation<DietSchdRSRec, &DietSchdRSRec::DietScheduleID>(row));
    },
    [](const ScheduleActivation& row) {
      return Users().DeactivateDietSchedule(AsKindActivation<DietSchdRSRec, &DietSchdRSRec::DietScheduleID>(row));
    },
    SundayNumber::kZero,
    SundayNumber::kZero,
};

// Apart from tables and records, this differs from the diet shape in one value: a Sunday from the
// check box is numbered 7 here and 0 there.
const ScheduleShape kExerciseScheduleShape = {
    [](std::vector<ScheduleRecord>& out) {
      return ReadSchedules<ExerciseScheduleRec>(&CUserDB::SelectExerciseSchedule, 0, out);
    },
    [](WORD id, ScheduleRecord& out) {
      return ReadOneSchedule<ExerciseScheduleRec>(&CUserDB::SelectExerciseSchedule, id, out);
    },
    [](ScheduleRecord& rec) {
      ExerciseScheduleRec kind = AsKindRecord<ExerciseScheduleRec>(rec);
      if (!Users().InsertExerciseSchedule(&kind)) return false;
      rec = AsScheduleRecord(kind);
      return true;
    },
    [](const ScheduleRecord& rec) {
      const ExerciseScheduleRec kind = AsKindRecord<ExerciseScheduleRec>(rec);
      return Users().UpdateExerciseSchedule(&kind);
    },
    [](WORD id) { return Users().DeleteExerciseSchedule(id); },
    [](WORD plan, WORD schedule, std::vector<ScheduleActivation>& out) {
      return ReadActivations<ExerSchdRSRec, &ExerSchdRSRec::ExerScheduleID>(&CUserDB::SelectExerSchdRS, plan,
                                                                             schedule, out);
    },
    [](const ScheduleActivation& row) {
      return Users().ActivateExerciseSchedule(AsKindActivation<ExerSchdRSRec, &ExerSchdRSRec::ExerScheduleID>(row));
    },
    [](const ScheduleActivation& row) {
      return Users().DeactivateExerciseSchedule(
          AsKindActivation<ExerSchdRSRec, &ExerSchdRSRec::ExerScheduleID>(row));
    },
    SundayNumber::kSeven,
    SundayNumber::kZero,
};

ActivationState ReadScheduleActivation(const ScheduleShape& shape, WORD programId, WORD scheduleId,
                                       ScheduleActivation& row) {
  if (programId == 0) return ActivationState::kInactive;
  std::vector<ScheduleActivation> rows;
  if (!shape.readActivations(programId, scheduleId, rows)) return ActivationState::kUnknown;
  if (rows.empty()) return ActivationState::kInactive;
  // Only the first row is used, and `row` is written only for kActive.
  row = rows.front();
  return ActivationState::kActive;
}

// The exercise record serves as a carrier for both kinds, and nothing is stored here. For a weekly
// schedule starting on a Wednesday, the last day dealt with is Tuesday, number 2, so the start
// counts as day 3; for numbered days that number is 0 and the start is day 1.
bool MakeScheduleActivation(WORD programId, const ScheduleRecord& schedule, DWORD startDate, SundayNumber sunday,
                            ScheduleActivation* row) {
  ExerSchdRSRec kind{};
  if (!MakeExerciseActivation(programId, AsKindRecord<ExerciseScheduleRec>(schedule), startDate, sunday, &kind)) {
    return false;
  }
  *row = {kind.ProgramID, kind.ExerScheduleID, kind.StartDate, kind.LastExDate, kind.LastExDayNo};
  return true;
}

bool DeleteSchedule(const ScheduleShape& shape, WORD scheduleId) {
  // Checked here because the shapes' deleteSchedule hands the id straight to the database.
  if (scheduleId == 0) {
    SetErrorText(theDataManager.ErrorText, kNoScheduleSentence);
    return false;
  }
  return shape.deleteSchedule(scheduleId);
}

namespace {

// `written` must already carry its final id, as the row is looked up by it.
ScheduleWrite ReadBack(const ScheduleShape& shape, const ScheduleRecord& written, ScheduleRecord& stored) {
  if (shape.readSchedule(written.ScheduleID, stored)) return ScheduleWrite::kStored;
  // A failed read leaves `stored` untouched, so it is filled from the written record and not left
  // with the caller's former content.
  stored = written;
  return ScheduleWrite::kStoredUnread;
}

}  // namespace

ScheduleWrite InsertSchedule(const ScheduleShape& shape, const ScheduleRecord& typed, ScheduleRecord& stored) {
  ScheduleRecord rec = typed;
  // Any id in `typed` is dropped, so a schedule loaded from the table can be inserted again as a
  // new one; the insert then sets the id in `rec`.
  rec.ScheduleID = 0;
  if (!shape.insertSchedule(rec)) return ScheduleWrite::kFailed;
  return ReadBack(shape, rec, stored);
}

ScheduleWrite UpdateSchedule(const ScheduleShape& shape, const ScheduleRecord& typed, ScheduleRecord& stored) {
  if (typed.ScheduleID == 0) {
    SetErrorText(theDataManager.ErrorText, kNoScheduleSentence);
    return ScheduleWrite::kFailed;
  }
  // When the update fails, `stored` is left as it was.
  if (!shape.updateSchedule(typed)) return ScheduleWrite::kFailed;
  return ReadBack(shape, typed, stored);
}

}  // namespace datalayer
