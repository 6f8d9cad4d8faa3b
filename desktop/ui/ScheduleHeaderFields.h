// What a schedule editor does alike for either kind of schedule with the schedule itself: its
// name, its period in days and its weekly box. A weekly schedule always spans the seven days of a
// week, so its period box shows 7 and cannot be changed while the box is ticked.
//
// The period is a whole number of days from 1 to 65535 (it is stored in 16 bits): a fraction
// ("7.5") is refused, "7.00" is 7. The name field takes the 29 characters a name column keeps.
#pragma once

#include <string>

#include "desktop/data/ScheduleShape.h"
#include "desktop/ui/EditorFields.h"
#include "platform/mfc/Wnd.h"

// The name, period and weekly controls of one editor.
struct ScheduleHeaderIds {
  int name;
  int period;
  int weekly;
};

// What the fields hold: the name as stored, the weekly flag and the period.
struct TypedSchedule {
  std::string name;
  BYTE weekly = 0;
  WORD period = 0;
};

// The schedule's name, weekly box and period (as `periodText` shows it) into the fields.
void ShowScheduleHeader(CWnd& dialog, const ScheduleHeaderIds& ids, const char* name, BYTE weekly,
                        const std::string& periodText);
// Ticked: the period box shows 7 and is disabled; cleared: it is enabled again.
void ShowWeeklyPeriod(CWnd& dialog, const ScheduleHeaderIds& ids, bool weekly);
// The typed name as a schedule keeps it.
std::string TypedScheduleName(const CWnd& dialog, const ScheduleHeaderIds& ids);
// Name, weekly flag and period from the fields. False, after 40202 "Invalid period value!", when
// the period is empty, no whole number, below 1 or above 65535, or after the reason a name cannot
// be kept (ReadTypedText).
[[nodiscard]] bool ReadTypedSchedule(CWnd& dialog, const ScheduleHeaderIds& ids, TypedSchedule& typed);

// The typed values into a schedule record.
void TakeTypedSchedule(datalayer::ScheduleRecord& rec, const TypedSchedule& typed);
// True when the typed values are those of the stored schedule (the name compared exactly).
bool TypedAsStored(const datalayer::ScheduleRecord& stored, const TypedSchedule& typed);

// Stores the typed schedule through `write` (datalayer::InsertSchedule or UpdateSchedule) and
// puts what the table then holds into `current`. False, with the data layer's sentence shown, when
// nothing was stored; a stored schedule that could not be read back shows the sentence and is
// taken as written.
using ScheduleWriter = datalayer::ScheduleWrite (*)(const datalayer::ScheduleShape&, const datalayer::ScheduleRecord&,
                                                    datalayer::ScheduleRecord&);
[[nodiscard]] bool StoreSchedule(CWnd& dialog, ScheduleWriter write, const datalayer::ScheduleShape& shape,
                                 const datalayer::ScheduleRecord& typed, datalayer::ScheduleRecord& current);
