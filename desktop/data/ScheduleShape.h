// What the diet and the exercise schedules share: both are a named period of days (or a week),
// and a plan runs at most one schedule of each kind from a start date through an activation row.
// The two kinds differ only in their tables and in how a Sunday before a weekly start is
// numbered, which each describes once in a shape; the operations here run on those shapes, so that
// the schedules page and editor hold each rule once for both kinds.
//
// Failures follow the data layer's convention (desktop/data/DataManager.h): false, with the
// sentence in theDataManager's ErrorText.
#pragma once

#include <vector>

#include "desktop/data/UserDB.h"

namespace datalayer {

// A schedule of either kind: the fields DietScheduleRec and ExerciseScheduleRec both hold.
struct ScheduleRecord {
  WORD ScheduleID;
  char ScheduleName[31];
  BYTE WeeklySchedule;
  WORD Frequency;
};

// An activation row of either kind: a plan's schedule from StartDate, with the last day dealt
// with and its day number.
struct ScheduleActivation {
  WORD ProgramID;
  WORD ScheduleID;
  DWORD StartDate;
  DWORD LastExDate;
  WORD LastExDayNo;
};

// One kind of schedule: its operations on the user database, each false with the sentence left.
struct ScheduleShape {
  bool (*readSchedules)(std::vector<ScheduleRecord>& schedules);
  bool (*readSchedule)(WORD scheduleId, ScheduleRecord& schedule);
  // Gives the record the next free ScheduleID, then inserts it.
  bool (*insertSchedule)(ScheduleRecord& schedule);
  bool (*updateSchedule)(const ScheduleRecord& schedule);
  bool (*deleteSchedule)(WORD scheduleId);
  // The plan's activation rows of the schedule (0: of every schedule).
  bool (*readActivations)(WORD programId, WORD scheduleId, std::vector<ScheduleActivation>& rows);
  bool (*activate)(const ScheduleActivation& row);
  bool (*deactivate)(const ScheduleActivation& row);
  // How a Sunday before a weekly start is numbered from the page's check box and from its
  // calendar (see SundayNumber, desktop/data/UserDB.h).
  SundayNumber boxSunday;
  SundayNumber calendarSunday;
};

extern const ScheduleShape kDietScheduleShape;
extern const ScheduleShape kExerciseScheduleShape;

// The records of each kind as a ScheduleRecord and back.
template <typename Schedule>
ScheduleRecord AsScheduleRecord(const Schedule& kind) {
  ScheduleRecord rec{};
  rec.ScheduleID = kind.ScheduleID;
  static_assert(sizeof rec.ScheduleName == sizeof kind.ScheduleName);
  for (std::size_t i = 0; i < sizeof rec.ScheduleName; ++i) rec.ScheduleName[i] = kind.ScheduleName[i];
  rec.WeeklySchedule = kind.WeeklySchedule;
  rec.Frequency = kind.Frequency;
  return rec;
}
template <typename Schedule>
Schedule AsKindRecord(const ScheduleRecord& rec) {
  Schedule kind{};
  kind.ScheduleID = rec.ScheduleID;
  for (std::size_t i = 0; i < sizeof kind.ScheduleName; ++i) kind.ScheduleName[i] = rec.ScheduleName[i];
  kind.WeeklySchedule = rec.WeeklySchedule;
  kind.Frequency = rec.Frequency;
  return kind;
}

// Whether the schedule is the plan's active one of its kind.
enum class ActivationState { kActive, kInactive, kUnknown };
// The plan's activation row of the schedule into `row`. A plan of id 0 (none chosen) runs no
// schedule: kInactive, since asking for its rows would answer every plan's. kUnknown, with the
// sentence left, when the rows cannot be read; an unknown state is never taken for an inactive
// one.
ActivationState ReadScheduleActivation(const ScheduleShape& shape, WORD programId, WORD scheduleId,
                                       ScheduleActivation& row);

// The activation row that makes `startDate` the schedule's first day in the plan: the day before
// it as the last one dealt with, numbered by its weekday (Sunday 0 or 7 as `sunday` says, Monday
// 1 ... Saturday 6) for a weekly schedule, so that Monday is always day 1, and 0 for numbered
// days, so that the start date is day 1. False when the day before is no date.
[[nodiscard]] bool MakeScheduleActivation(WORD programId, const ScheduleRecord& schedule, DWORD startDate,
                                          SundayNumber sunday, ScheduleActivation* row);

// Deletes the schedule with its items and every plan's activation of it. Schedule 0 names no
// schedule (the tables would take it for all of them): refused with kNoScheduleSentence.
inline constexpr char kNoScheduleSentence[] = "No schedule chosen!";
[[nodiscard]] bool DeleteSchedule(const ScheduleShape& shape, WORD scheduleId);

// Inserts the schedule under the next free id and reads it back by that id into `stored`, so
// that the caller holds what the table holds. kStoredUnread, with the sentence left, when the
// read-back fails: `stored` then holds the record as written, which is stored all the same.
enum class ScheduleWrite { kStored, kStoredUnread, kFailed };
ScheduleWrite InsertSchedule(const ScheduleShape& shape, const ScheduleRecord& typed, ScheduleRecord& stored);
// Updates name, weekly flag and period (items beyond a shorter period go) and reads it back.
ScheduleWrite UpdateSchedule(const ScheduleShape& shape, const ScheduleRecord& typed, ScheduleRecord& stored);

}  // namespace datalayer
