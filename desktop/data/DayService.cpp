// The tracked day's operations: the rows changed through the daily database's row calls, then the
// day's summary worked out from the rows and written once.
#include "desktop/data/DayService.h"

#include <cstdio>
#include <cstring>

#include "desktop/data/Calculator.h"
#include "desktop/data/Nutrients.h"
#include "desktop/data/Statements.h"
#include "engine/NoxValue.h"

namespace datalayer {

namespace {

// Each failure reported here comes as a pair: the Text constant is ReportFailure's second argument
// and the Sentence constant its last.
constexpr char kNoSummaryText[] = "The tracked day has no summary row";
constexpr char kNoSummarySentence[] = "Current day's DailySummary data not found!";
constexpr char kNoCalculatorText[] = "The day cannot be renewed: no calculator";
constexpr char kNoCalculatorSentence[] = "Save daily summary data error!";
constexpr char kJournalMemoryText[] = "The journal cannot be stored: no memory for its buffer";
constexpr char kJournalMemorySentence[] = "Not enough memory for the journal!";

// A fraction as a summary column holds it once written: two decimals (the weight four), read back
// in single precision.
float AsStored(float value, int decimals = 2) {
  // The text was just made by NumberText, so the conversion's error flag is required by the call
  // but not looked at.
  bool error = false;
  return static_cast<float>(NoxStrToDouble(NumberText(value, decimals).text, &error));
}

// The member pointer lets one loop add up food calories and burnt calories alike. No rows give 0,
// which looks the same as a real sum of 0, so callers that must keep a stored sum test for empty
// rows themselves. Adding in another order could change the last digits.
template <typename Row>
float SumOf(const std::vector<Row>& rows, float Row::*column) {
  float sum = 0;
  for (const Row& row : rows) sum += row.*column;
  return sum;
}

// One row's calories taken out of (or put into) a day's sum, which never falls below 0.
float Adjusted(float sum, float calories, bool add) {
  // Taking 150 out of a sum of 120 gives 0, not -30.
  sum = add ? sum + calories : sum - calories;
  return sum < 0 ? 0 : sum;
}

}  // namespace

// Nothing is read here; the date and weight are copied while the database, user and plan are kept
// as references. The weight stays unrounded: exercise calories are worked out from it as given,
// and only Renew rounds it.
DayService::DayService(CDailyDB& daily, const UserProfileRec& user, const ProgramRec& plan, DWORD date, float weight)
    : daily_(daily), user_(user), plan_(plan), date_(date), weight_(weight) {}

float DayService::ExerciseRowRate(const DailyExerRec& stored) {
  // 300 calories in 30 minutes give 10 a minute; 90 calories in 0 minutes give 90 a minute, so the
  // division never meets a zero time.
  const float minutes = stored.ExerTimeSpent == 0 ? 1.0f : stored.ExerTimeSpent;
  return stored.ExerCaloriesBurnt / minutes;
}

bool DayService::ReadRows(TrackedDay& day) {
  // A failed food read skips the exercise read, so after false the day's lists must not be taken
  // as complete.
  return daily_.ReadDietRows(plan_.ProgramID, date_, day.foods) &&
         daily_.ReadExerRows(plan_.ProgramID, date_, day.exercises);
}

bool DayService::ReadSummary(DailySummaryRec& stored) {
  bool found = false;
  if (!daily_.ReadDailySummary(plan_.ProgramID, date_, stored, &found)) return false;
  // The read itself succeeded, so the missing row has to be reported here; a failed read returns
  // above without a second report.
  if (!found) {
    ReportFailure(daily_.ErrorText, kNoSummaryText, nullptr, kNoSummarySentence);
    return false;
  }
  // ReadDay and Renew dereference the calculator without a test of their own and rely on this one
  // having passed.
  if (!daily_.Calculator) {
    ReportFailure(daily_.ErrorText, kNoCalculatorText, nullptr, kNoCalculatorSentence);
    return false;
  }
  return true;
}

bool DayService::ReadDay(TrackedDay& day) {
  // Cleared first because the caller may hand in a day left over from an earlier operation.
  day.weightUnknown = false;
  if (!ReadSummary(day.summary)) return false;
  // The goal depends on the weight and the date alone; the copy's other figures are not shown.
  DailySummaryRec renewed(day.summary);
  // Renewing writes into the row it is given, so it works on the copy and day.summary stays
  // exactly as stored.
  day.goal = RenewTrackedDayFigures(*daily_.Calculator, user_, plan_, renewed);
  return ReadRows(day);
}

bool DayService::FindDay(DailySummaryRec& row, bool& found) {
  // A day without a row still answers true here, with `found` false; ReadSummary treats the same
  // case as a failure.
  return daily_.ReadDailySummary(plan_.ProgramID, date_, row, &found);
}

DayResult DayService::InsertDay(float weight, WORD level) {
  DailySummaryRec row;
  row.SumyProgramID = plan_.ProgramID;
  row.SumyDate = date_;
  row.SumyCurrentWeight = weight;
  row.SumyActivityLevel = level;
  return daily_.InsertDailySummary(row) ? DayResult::kDone : DayResult::kSummaryFailed;
}

DayResult DayService::TakeAskedWeight(bool typed, float& weight) {
  DailySummaryRec row;
  bool found = false;
  if (!FindDay(row, found)) return DayResult::kSummaryFailed;
  if (!found) {
    if (typed && weight != kUnknownDayWeight && weight != 0) return InsertDay(weight, plan_.DefaultActiveLevel);
    // Only a typed weight is replaced. After a dismissed question the row holds kUnknownDayWeight
    // while the caller's `weight` still holds the one offered.
    if (typed) weight = kUnknownDayWeight;
    return InsertDay(kUnknownDayWeight, plan_.DefaultActiveLevel);
  }
  // A row whose level is not kEstimatedDay was not merely estimated ahead, so its own weight wins
  // over the one offered and nothing is written.
  if (!typed && row.SumyActivityLevel != kEstimatedDay) {
    weight = row.SumyCurrentWeight;
    return DayResult::kDone;
  }
  // A dismissed question leaves the day the weight it offered, the last one known before the day:
  // a day estimated ahead holds only the plan's start weight.
  const DailySummaryRec key(row);
  // `key` had to be copied before these two assignments: the update is given both the new row and
  // the row as it was read.
  row.SumyCurrentWeight = weight;
  row.SumyActivityLevel = plan_.DefaultActiveLevel;
  return daily_.UpdateDailySummary(row, key) ? DayResult::kDone : DayResult::kSummaryFailed;
}

DayResult DayService::CreateDay() { return InsertDay(kUnknownDayWeight, plan_.DefaultActiveLevel); }

DayResult DayService::GiveDefaultLevel() {
  DailySummaryRec row;
  bool found = false;
  if (!FindDay(row, found)) return DayResult::kSummaryFailed;
  if (!found || row.SumyActivityLevel != kEstimatedDay) return DayResult::kDone;
  const DailySummaryRec key(row);
  row.SumyActivityLevel = plan_.DefaultActiveLevel;
  return daily_.UpdateDailySummary(row, key) ? DayResult::kDone : DayResult::kSummaryFailed;
}

DayResult DayService::OpenToolsDay(DailySummaryRec& row, bool& created) {
  created = false;
  bool found = false;
  if (!FindDay(row, found)) return DayResult::kSummaryFailed;
  if (found) return DayResult::kDone;
  // Set before the insert, so it tells that the day had no row; only together with kDone does it
  // mean that one now exists.
  created = true;
  // Built in a record of its own, so that `row` receives the new day only once the insert has
  // succeeded.
  DailySummaryRec day;
  day.SumyProgramID = plan_.ProgramID;
  day.SumyDate = date_;
  day.SumyActivityLevel = kEstimatedDay;
  if (!daily_.InsertDailySummary(day)) return DayResult::kSummaryFailed;
  row = day;
  return DayResult::kDone;
}

DayResult DayService::StoreJournal(const std::string& journal) {
  DailySummaryRec stored;
  bool found = false;
  if (!FindDay(stored, found)) return DayResult::kSummaryFailed;
  // Starting from the stored row keeps its other columns through the update; `stored` itself stays
  // untouched to serve as the old row.
  DailySummaryRec changed(found ? stored : DailySummaryRec());
  // The extra byte is for the terminator: a journal of 3 characters needs 4 bytes. The buffer must
  // be reserved before the copy below, which takes the terminator along.
  if (!changed.ReserveJournal(journal.size() + 1)) {
    ReportFailure(daily_.ErrorText, kJournalMemoryText, nullptr, kJournalMemorySentence);
    return DayResult::kSummaryFailed;
  }
  std::memcpy(changed.SumyDailyJournal, journal.c_str(), journal.size() + 1);
  if (found) return daily_.UpdateDailySummary(changed, stored) ? DayResult::kDone : DayResult::kSummaryFailed;
  changed.SumyProgramID = plan_.ProgramID;
  changed.SumyDate = date_;
  return daily_.InsertDailySummary(changed) ? DayResult::kDone : DayResult::kSummaryFailed;
}

DayResult DayService::StoreToolsDay(const DailySummaryRec& changed) {
  // The key carries just the program and date, unlike the other updates here, which pass the whole
  // row as read. No figures are renewed either, so what the tools worked out is stored as given.
  DailySummaryRec key;
  key.SumyProgramID = plan_.ProgramID;
  key.SumyDate = date_;
  return daily_.UpdateDailySummary(changed, key) ? DayResult::kDone : DayResult::kSummaryFailed;
}

DayResult DayService::ReadForRenewal(DailySummaryRec& stored, TrackedDay& day) {
  day.weightUnknown = false;
  if (!ReadSummary(stored)) return DayResult::kSummaryFailed;
  // A sum over part of the day's rows is no figure to store.
  if (!ReadRows(day)) return DayResult::kSummaryFailed;
  // Two copies leave here: day.summary is the one changed, while `stored` must stay as read,
  // because Renew compares against it and passes it as the old row. Callers therefore make their
  // changes to day.summary after this call and before Renew.
  day.summary = stored;
  return DayResult::kDone;
}

DayResult DayService::Renew(const DailySummaryRec& stored, TrackedDay& day) {
  DailySummaryRec& row = day.summary;
  // The figures are worked out from the weight as its column holds it, so that the day read back
  // (after a restart) renews to the same figures.
  row.SumyCurrentWeight = AsStored(weight_, kWeightDecimals);
  // The test comes after the rounding, so a weight such as 0.00001, which the column would hold as
  // 0, also counts as unknown. The flag is only ever set here; ReadForRenewal has cleared it.
  if (row.SumyCurrentWeight == 0) {
    row.SumyCurrentWeight = kUnknownDayWeight;
    day.weightUnknown = true;
  }
  // The sums, level and weight must already be in the row, since the figures are worked out from
  // them.
  day.goal = RenewTrackedDayFigures(*daily_.Calculator, user_, plan_, row);
  // A day that renews to what it holds is not written again: it stays unchanged for the syncs.
  if (SummaryStoresAlike(row, stored)) return DayResult::kDone;
  return daily_.UpdateDailySummary(row, stored) ? DayResult::kDone : DayResult::kSummaryFailed;
}

// Brings the sums in line with a row change already made, then leaves the rest to Renew. The rows
// are read after the change, so they include added rows and lack deleted ones.
DayResult DayService::WriteSummary(Kind kind, const SumChange& change, TrackedDay& day) {
  DailySummaryRec stored;
  if (const DayResult read = ReadForRenewal(stored, day); read != DayResult::kDone) return read;
  DailySummaryRec& row = day.summary;
  const bool food = kind == Kind::kFood;
  // Both references point into day.summary, so assigning to them changes the row that Renew
  // writes.
  float& own = food ? row.SumyCalories : row.SumyCaloriesBurnt;
  float& other = food ? row.SumyCaloriesBurnt : row.SumyCalories;
  const float eaten = SumOf(day.foods, &DailyDietRec::DietCalories);
  const float burnt = SumOf(day.exercises, &DailyExerRec::ExerCaloriesBurnt);
  // A recount replaces both sums even where a kind has no rows, which then becomes 0.
  if (change.recount) {
    own = AsStored(food ? eaten : burnt);
    other = AsStored(food ? burnt : eaten);
  }
  // Every step is rounded as the column would hold it. Removals go first because of the floor at
  // 0: 100 less 150 plus 300 gives 300, while the other order would give 250.
  for (const float calories : change.removed) own = AsStored(Adjusted(own, calories, false));
  for (const float calories : change.added) own = AsStored(Adjusted(own, calories, true));
  // Rows of the changed kind override the adjustment, which thus counts only when none are left.
  // With 800 stored and a last row of 300 removed, 500 remains.
  if (food ? !day.foods.empty() : !day.exercises.empty()) own = AsStored(food ? eaten : burnt);
  return Renew(stored, day);
}

DayResult DayService::SettleDay(TrackedDay& day) {
  DailySummaryRec stored;
  if (const DayResult read = ReadForRenewal(stored, day); read != DayResult::kDone) return read;
  DailySummaryRec& row = day.summary;
  // Without rows the stored sum is left alone, not overwritten with the 0 that SumOf would give.
  if (!day.foods.empty()) row.SumyCalories = AsStored(SumOf(day.foods, &DailyDietRec::DietCalories));
  if (!day.exercises.empty()) row.SumyCaloriesBurnt = AsStored(SumOf(day.exercises, &DailyExerRec::ExerCaloriesBurnt));
  return Renew(stored, day);
}

// The new weight is the one given to the constructor; Renew puts it into the row.
DayResult DayService::SetWeight(TrackedDay& day) {
  DailySummaryRec stored;
  if (const DayResult read = ReadForRenewal(stored, day); read != DayResult::kDone) return read;
  return Renew(stored, day);
}

DayResult DayService::SetActivityLevel(WORD level, TrackedDay& day) {
  DailySummaryRec stored;
  if (const DayResult read = ReadForRenewal(stored, day); read != DayResult::kDone) return read;
  // Must follow ReadForRenewal, which overwrites day.summary with the stored row.
  day.summary.SumyActivityLevel = level;
  return Renew(stored, day);
}

DayResult DayService::AddFood(const DailyDietRec& food, TrackedDay& day) {
  DailyDietRec row = food;
  // The service's own plan and date replace whatever the caller's row carried, so the food lands
  // in the day whose summary is renewed.
  row.DietProgramID = plan_.ProgramID;
  row.DietDate = date_;
  if (!daily_.StoreDietRow(row)) return DayResult::kRowsFailed;
  return WriteSummary(Kind::kFood, {.recount = true, .removed = {}, .added = {}}, day);
}

DayResult DayService::AddExercise(const ExerciseRec& exercise, float minutes, TrackedDay& day) {
  DailyExerRec row{};
  row.ExerTimeSpent = minutes;
  // Worked out before any database call, so that kNoRate leaves rows and summary untouched.
  if (!ExerciseRowCalories(exercise, minutes, weight_, row.ExerCaloriesBurnt)) return DayResult::kNoRate;
  row.ExerProgramID = plan_.ProgramID;
  row.ExerDate = date_;
  row.ExerExerciseGroupID = exercise.ExerciseGroupID;
  row.ExerExerciseSubGroupID = exercise.ExerciseSubGroupID;
  // A name longer than the field is cut to fit and still terminated.
  std::snprintf(row.ExerExerciseName, sizeof row.ExerExerciseName, "%s", exercise.ExerciseName);
  if (!daily_.StoreExerRow(row)) return DayResult::kRowsFailed;
  return WriteSummary(Kind::kExercise, {.recount = true, .removed = {}, .added = {}}, day);
}

DayResult DayService::AddMeal(WORD mealType, short mealId, TrackedDay& day) {
  DailyDietRec rec{};
  rec.DietProgramID = plan_.ProgramID;
  rec.DietDate = date_;
  rec.DietMealType = mealType;
  bool added = false;
  if (!daily_.StoreMealRows(rec, mealId, &added)) return DayResult::kRowsFailed;
  // When no row was added there is no recount, so the exercise sum stays as stored; the day is
  // still renewed.
  return WriteSummary(Kind::kFood, {.recount = added, .removed = {}, .added = {}}, day);
}

DayResult DayService::AddExerciseSet(short setId, TrackedDay& day) {
  DailyExerRec rec{};
  rec.ExerProgramID = plan_.ProgramID;
  rec.ExerDate = date_;
  bool added = false;
  if (!daily_.StoreExerciseSetRows(rec, setId, weight_, &added)) return DayResult::kRowsFailed;
  return WriteSummary(Kind::kExercise, {.recount = added, .removed = {}, .added = {}}, day);
}

DailyDietRec DayService::FoodRowForAmount(const DailyDietRec& stored, double amount) {
  DailyDietRec row = stored;
  const float quantity = stored.DietQuantity;
  row.DietQuantity = static_cast<float>(amount);
  // The division by the old quantity comes first: 250 calories for a quantity of 100 become 2.5,
  // and an amount of 40 gives 100. The quantity is taken from `stored`, as the row already holds
  // the new one.
  ChangeNutrients(row, [&](float n) { return static_cast<float>(n / quantity * amount); });
  return row;
}

DayResult DayService::EditFood(const DailyDietRec& stored, double amount, WORD mealType, TrackedDay& day) {
  DailyDietRec changed = FoodRowForAmount(stored, amount);
  changed.DietMealType = mealType;
  if (!daily_.WriteDietRow(changed, stored)) return DayResult::kRowsFailed;
  // The calories taken out are those of the row before the edit, those put in come from the
  // rescaled row.
  return WriteSummary(Kind::kFood,
                      {.recount = false, .removed = {stored.DietCalories}, .added = {changed.DietCalories}}, day);
}

DayResult DayService::EditExerciseMinutes(const DailyExerRec& stored, float minutes, TrackedDay& day) {
  DailyExerRec changed = stored;
  changed.ExerTimeSpent = minutes;
  // The rate must come from `stored`, since `changed` already has the new time. A row of 240
  // calories in 30 minutes gives 8 a minute, so 45 minutes make 360.
  changed.ExerCaloriesBurnt = minutes * ExerciseRowRate(stored);
  if (!daily_.WriteExerRow(changed, stored)) return DayResult::kRowsFailed;
  return WriteSummary(
      Kind::kExercise,
      {.recount = false, .removed = {stored.ExerCaloriesBurnt}, .added = {changed.ExerCaloriesBurnt}}, day);
}

DayResult DayService::RemoveFood(const DailyDietRec& stored, TrackedDay& day) {
  std::vector<DailyDietRec> deleted;
  if (!daily_.DeleteDietRows(stored.DietProgramID, date_, stored.DietMealType, stored.DietFoodName, deleted)) {
    return DayResult::kRowsFailed;
  }
  SumChange change;
  // The delete goes by meal and food name and may take several rows; the calories of each one
  // actually deleted come out of the sum, not just those of the row passed in.
  for (const DailyDietRec& row : deleted) change.removed.push_back(row.DietCalories);
  return WriteSummary(Kind::kFood, change, day);
}

DayResult DayService::RemoveExercise(const DailyExerRec& stored, TrackedDay& day) {
  std::vector<DailyExerRec> deleted;
  // Exercises are matched by name within the day, with no meal to narrow them.
  if (!daily_.DeleteExerRows(stored.ExerProgramID, date_, stored.ExerExerciseName, deleted)) {
    return DayResult::kRowsFailed;
  }
  SumChange change;
  for (const DailyExerRec& row : deleted) change.removed.push_back(row.ExerCaloriesBurnt);
  return WriteSummary(Kind::kExercise, change, day);
}

}  // namespace datalayer
