// The tracked day of a plan as the tracking page and its dialogs change it: a food, a meal, an
// exercise or an exercise set added, a row edited or removed, and the day shown, its weight or its
// activity level changed on the page. Each operation writes the day's rows first (if any) and then
// its summary row once, and answers the day's rows and summary as stored, so that whoever shows
// the day shows what it gets back and holds no sums or figures of its own.
//
// A day shown is settled: each kind's sum recounted from its rows, its weight and its figures
// renewed. The stored figures are those the page has always left the day with when it stored each
// sum and renewed the day after each: sums as the summary column holds them.
//
// The summary written is the one the day has always ended with after such a change: the sum of
// the changed kind's rows (food or exercise; added up in single precision in the order the rows
// are read) with the other kind's sum as the change leaves it (an addition recounts both kinds
// from their rows; an edit or a removal leaves the other kind's sum as stored), the day's weight
// as given, and its BMR, body fat, balance and budget renewed from them (RenewTrackedDayFigures).
// A kind left without rows keeps its stored sum, less what a removal took out of it (never below
// 0): a handheld may have stored a sum without rows. Sums that come from the rows' recount or a
// removal are taken as the summary column holds them (two decimals), since they were stored before
// the day was renewed from them.
//
// A row change that fails writes no summary; a summary that cannot be read or written after the
// rows changed is reported, and the next operation's recount from the rows mends it.
//
// Ownership: the service borrows the daily database (with its calculator and catalogue databases),
// the user and the plan, which outlive it. Failures follow the data layer's convention
// (desktop/data/DataManager.h): the daily database's error text holds the sentence for the user.
#pragma once

#include <string>
#include <vector>

#include "desktop/data/DailyDB.h"
#include "desktop/data/ExerDB.h"
#include "desktop/data/UserDB.h"

namespace datalayer {

// The day as an operation leaves it.
struct TrackedDay {
  std::vector<DailyDietRec> foods;
  std::vector<DailyExerRec> exercises;
  DailySummaryRec summary;
  // The daily calorie change that takes the day's weight to the plan's target by its end date.
  float goal = 0;
  // The weight given was 0 and the day was stored with kUnknownDayWeight instead.
  bool weightUnknown = false;
};

enum class [[nodiscard]] DayResult {
  kDone,
  // An exercise whose catalogue row gives no minutes to scale its calories by: nothing written.
  kNoRate,
  // The rows could not be changed (a row may have been written before the failure); the summary
  // was not written.
  kRowsFailed,
  // The rows changed (if the operation changes any); the summary, or the rows it is worked out
  // from, could not be read, or the summary could not be written.
  kSummaryFailed,
};

class DayService {
 public:
  // `weight` is the day's weight in kilograms as the page holds it.
  DayService(CDailyDB& daily, const UserProfileRec& user, const ProgramRec& plan, DWORD date, float weight);

  // The day's rows and summary as stored, with the goal of its stored weight; nothing written.
  // False when they cannot be read or the day has no summary row.
  [[nodiscard]] bool ReadDay(TrackedDay& day);

  // --- The day opened: its summary row made and prepared before it is shown ---
  // The day's summary row as stored into `row`, `found` telling whether it has one; nothing
  // written. False when it cannot be read.
  [[nodiscard]] bool FindDay(DailySummaryRec& row, bool& found);
  // The weight of a day that had none known, once a person was asked for it: `typed` tells
  // whether one was given, and `weight` is it (or, when none was, the one the question offered).
  // A day without a row gets one at the plan's default level with the weight typed, or with
  // kUnknownDayWeight when none was typed or the one typed is kUnknownDayWeight or 0 (which a
  // typed `weight` then becomes). A row with a level of its own keeps its weight when none was
  // typed, and `weight` becomes it; any other row takes `weight` and the plan's default level.
  DayResult TakeAskedWeight(bool typed, float& weight);
  // A new row for the day at the plan's default level, its weight not known yet.
  DayResult CreateDay();
  // A row estimated ahead (of level kEstimatedDay) given the plan's default level; any other row
  // is left as it is. A day without a row is no failure.
  DayResult GiveDefaultLevel();
  // The day's row for the tools dialog into `row`; a day without one gets a row estimated ahead,
  // every number 0 (`created`).
  DayResult OpenToolsDay(DailySummaryRec& row, bool& created);
  // The tools' measurements, body fat, water and blood pressures: `changed` written over the day's
  // row as it stands, its figures as the tools give them.
  DayResult StoreToolsDay(const DailySummaryRec& changed);
  // `journal` (the code page's text) as the day's journal over its row as it stands; a day
  // without a row gets one holding the journal, every number 0.
  DayResult StoreJournal(const std::string& journal);

  // The day as the tracking page shows it: each kind's sum recounted from its rows and taken as
  // the summary column holds it (a kind without rows keeps its stored sum), the day's weight as
  // given and its figures renewed from them.
  DayResult SettleDay(TrackedDay& day);
  // The day's weight set to the one given and its figures renewed; the sums stay as stored.
  DayResult SetWeight(TrackedDay& day);
  // The day's activity level set to `level` and its figures renewed at the weight given; the sums
  // stay as stored.
  DayResult SetActivityLevel(WORD level, TrackedDay& day);

  // The food row (its name, meal, unit, quantity and nutrients) into the day, merged into the
  // meal's row of the same food.
  DayResult AddFood(const DailyDietRec& food, TrackedDay& day);
  // `minutes` of the catalogue's exercise at the day's weight, merged into the day's row of it.
  DayResult AddExercise(const ExerciseRec& exercise, float minutes, TrackedDay& day);
  DayResult AddMeal(WORD mealType, short mealId, TrackedDay& day);
  DayResult AddExerciseSet(short setId, TrackedDay& day);
  // The stored row with `amount` of its unit (FoodRowForAmount), in meal `mealType`.
  DayResult EditFood(const DailyDietRec& stored, double amount, WORD mealType, TrackedDay& day);
  // The stored row with `minutes`, its calories at the row's own rate (ExerciseRowRate).
  DayResult EditExerciseMinutes(const DailyExerRec& stored, float minutes, TrackedDay& day);
  DayResult RemoveFood(const DailyDietRec& stored, TrackedDay& day);
  DayResult RemoveExercise(const DailyExerRec& stored, TrackedDay& day);

  // The stored food row restated for `amount` of its unit: every nutrient scaled by the amount
  // over the row's quantity, which must not be 0.
  static DailyDietRec FoodRowForAmount(const DailyDietRec& stored, double amount);
  // The calories per minute of a stored exercise row, by which a changed time is turned into
  // calories; a row of no minutes counts its calories as burnt in one minute.
  static float ExerciseRowRate(const DailyExerRec& stored);

 private:
  enum class Kind { kFood, kExercise };
  // Both kinds recounted from their rows (an addition), or the changed kind's stored sum adjusted
  // by the calories taken out (`removed`) and put in (`added`), in that order.
  struct SumChange {
    bool recount = false;
    std::vector<float> removed;
    std::vector<float> added;
  };
  DayResult WriteSummary(Kind kind, const SumChange& change, TrackedDay& day);
  // The day's summary row as stored; false (reported) when it cannot be read, the day has none or
  // there is no calculator to renew it with.
  [[nodiscard]] bool ReadSummary(DailySummaryRec& stored);
  // The day's summary as stored (into `stored` and day.summary) and its rows; kSummaryFailed when
  // either cannot be read, the day has no summary or there is no calculator to renew it with.
  DayResult ReadForRenewal(DailySummaryRec& stored, TrackedDay& day);
  // day.summary given the day's weight and its figures renewed, written over `stored`.
  DayResult Renew(const DailySummaryRec& stored, TrackedDay& day);
  [[nodiscard]] bool ReadRows(TrackedDay& day);
  // A new row for the day with this weight and level, every other number 0.
  DayResult InsertDay(float weight, WORD level);

  CDailyDB& daily_;
  const UserProfileRec& user_;
  const ProgramRec& plan_;
  DWORD date_;
  float weight_;
};

}  // namespace datalayer
