// The records the desktop's dialogs take from the data layer: each reader hands over every row in
// the table's order, a failed read is a failure with its sentence and never an empty list, and a
// lookup answers whether a row matches only when it could look. An item added to a meal, an
// exercise set or a schedule goes in only when its list does not hold its name: a list holds a
// name once (a schedule once per day, and a food once per meal of the day), compared in the form
// it is stored, and a list that cannot be read is a failure, never a list without the name.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/data/RecordLists.h"
#include "desktop/data/ScheduleShape.h"
#include "engine/NoxStatements.h"
#include "tests/desktop/data/DataManagerTestFixture.h"

namespace tv::test {
namespace {

// The readers under test take no database argument and work on the global theDataManager. This
// fixture therefore opens all its databases there, and the helpers fill them through the same
// object.
class RecordListsTest : public DataLayerTest {
 protected:
  // The order matters: the base sets up the surroundings, the food and exercise files are made,
  // and then the manager is pointed at the folder and opens what it finds. The seeded groups
  // FRUITS and WALKING, which tests expect without inserting them, are there from the start.
  void SetUp() override {
    DataLayerTest::SetUp();
    MakeFoodDB();
    MakeExerDB();
    ASSERT_TRUE(theDataManager.SetDataFolder(kFolder));
    ASSERT_EQ(theDataManager.OpenDatabases(), NOX_OK) << theDataManager.ErrorText;
  }
  // The manager is global and outlives each test, so its databases are closed before the base
  // clears up. Some tests have closed one or more of them already and still pass through here.
  void TearDown() override {
    theDataManager.FoodDatabase.CloseDatabase();
    theDataManager.ExerciseDatabase.CloseDatabase();
    theDataManager.UserDatabase.CloseDatabase();
    theDataManager.DailyDatabase.CloseDatabase();
    DataLayerTest::TearDown();
  }

  // The record goes in with id 0 and the insert writes the new id into it, which is what the
  // caller gets. A failed insert is recorded with EXPECT, since ASSERT cannot be used in a
  // function that returns a value.
  static WORD AddUser(const char* name) {
    UserProfileRec user{0, "", 0, 165, 30, 1};
    std::strcpy(user.UserName, name);
    EXPECT_TRUE(theDataManager.UserDatabase.InsertUserProfile(&user)) << theDataManager.ErrorText;
    return user.UserID;
  }
  // The name is copied without a length check, so it must fit the column. As with users, the
  // returned id is the one the insert filled in.
  static WORD AddPlan(WORD user, const char* name) {
    ProgramRec plan{0, user, "", 80, 75, 20050101, 20050130, 0, 1, 0};
    std::strcpy(plan.ProgramName, name);
    EXPECT_TRUE(theDataManager.UserDatabase.InsertProgram(&plan)) << theDataManager.ErrorText;
    return plan.ProgramID;
  }
  // The row is written by a plain statement, so plan, date, meal and id are exactly those given.
  // The food name is put between quotes unchanged and must hold no apostrophe. Calories are the
  // ninth value.
  static void AddDiet(WORD plan, DWORD date, WORD meal, const char* food, float calories, DWORD id) {
    Exec(theDataManager.DailyDatabase.Database,
         "INSERT INTO DailyDiet VALUES(" + std::to_string(plan) + "," + std::to_string(date) + "," +
             std::to_string(meal) + ",'" + food + "',1,1,1,1," + std::to_string(calories) + ",0,0,0,0,0,0,0,0," +
             std::to_string(id) + ")");
  }
  // In this table the name comes before the date, the other way round than in DailyDiet, and
  // minutes are the sixth value. The name must hold no apostrophe here either.
  static void AddExer(WORD plan, DWORD date, const char* exercise, float minutes, DWORD id) {
    Exec(theDataManager.DailyDatabase.Database, "INSERT INTO DailyExer VALUES(" + std::to_string(plan) + ",'" +
                                                    exercise + "'," + std::to_string(date) + ",1,1," +
                                                    std::to_string(minutes) + ",100," + std::to_string(id) + ")");
  }
  static std::string Error() { return theDataManager.ErrorText; }
};

// Takes a pointer to a character array member and deduces its length, so one helper serves records
// whose name columns differ in width. The rows' order is kept, so comparing the result checks the
// order too.
template <typename Record, std::size_t N>
std::vector<std::string> Names(const std::vector<Record>& rows, char (Record::*name)[N]) {
  std::vector<std::string> names;
  for (const Record& row : rows) names.emplace_back(row.*name);
  return names;
}

TEST_F(RecordListsTest, UsersAndPlansComeWholeAndByTheirIds) {
  const WORD ann = AddUser("Ann");
  const WORD bob = AddUser("Bob");
  const WORD spring = AddPlan(ann, "Spring");
  AddPlan(bob, "Summer");
  AddPlan(ann, "Autumn");

  std::vector<UserProfileRec> users;
  // Id 0 asks for all users; another id narrows the list to that one. The second read goes into
  // the same vector and must leave Bob alone there, so a reader replaces what the list held.
  ASSERT_TRUE(datalayer::ReadUsers(0, users)) << theDataManager.ErrorText;
  EXPECT_EQ(Names(users, &UserProfileRec::UserName), (std::vector<std::string>{"Ann", "Bob"}));
  ASSERT_TRUE(datalayer::ReadUsers(bob, users));
  EXPECT_EQ(Names(users, &UserProfileRec::UserName), std::vector<std::string>{"Bob"});

  std::vector<ProgramRec> plans;
  ASSERT_TRUE(datalayer::ReadPlansOfUser(ann, plans)) << theDataManager.ErrorText;
  // Summer was stored between Ann's two plans and belongs to Bob, so it shows that the user
  // narrows the list.
  EXPECT_EQ(Names(plans, &ProgramRec::ProgramName), (std::vector<std::string>{"Spring", "Autumn"}));
  ASSERT_TRUE(datalayer::ReadPlans(0, plans));
  EXPECT_EQ(plans.size(), 3u);
  ASSERT_TRUE(datalayer::ReadPlans(spring, plans));
  EXPECT_EQ(Names(plans, &ProgramRec::ProgramName), std::vector<std::string>{"Spring"});

  // The returned bool says that the lookup could be made, and the answer itself comes back through
  // the second argument. Callers have to check both.
  bool taken = false;
  ASSERT_TRUE(datalayer::UserNameTaken("Bob", taken));
  EXPECT_TRUE(taken);
  ASSERT_TRUE(datalayer::UserNameTaken("Carl", taken));
  EXPECT_FALSE(taken);
  // No user is passed: the name is looked up among the plans of all users.
  ASSERT_TRUE(datalayer::PlanNameTaken("Autumn", taken));
  EXPECT_TRUE(taken);
}

TEST_F(RecordListsTest, ScheduleItemsOfTheScheduleTheDayAndTheMeal) {
  DietScheduleRec diet{0, "Week", 1, 7};
  ASSERT_TRUE(theDataManager.UserDatabase.InsertDietSchedule(&diet)) << theDataManager.ErrorText;
  // Two meals with two foods each give four items, all on day 3. Asking for meal 2 of that day
  // leaves two of them.
  for (WORD meal : {1, 2}) {
    for (const char* food : {"RICE", "OATS"}) {
      DietScheduleItemRec item{};
      item.ScheduleID = diet.ScheduleID;
      std::strcpy(item.FoodName, food);
      item.DayNo = 3;
      item.MealType = meal;
      ASSERT_TRUE(theDataManager.UserDatabase.InsertDietScheduleItem(&item)) << theDataManager.ErrorText;
    }
  }
  std::vector<DietScheduleItemRec> items;
  ASSERT_TRUE(datalayer::ReadDietScheduleItems(diet.ScheduleID, items)) << theDataManager.ErrorText;
  EXPECT_EQ(items.size(), 4u);
  ASSERT_TRUE(datalayer::ReadDietScheduleItemsOfMeal(diet.ScheduleID, 3, 2, items));
  ASSERT_EQ(items.size(), 2u);
  for (const DietScheduleItemRec& item : items) EXPECT_EQ(item.MealType, 2);
  // Nothing is planned for day 4. The read still succeeds, and the list must lose the two items of
  // the read before.
  ASSERT_TRUE(datalayer::ReadDietScheduleItemsOfMeal(diet.ScheduleID, 4, 2, items));
  EXPECT_TRUE(items.empty());

  ExerciseScheduleRec exercise{0, "Days", 0, 5};
  ASSERT_TRUE(theDataManager.UserDatabase.InsertExerciseSchedule(&exercise)) << theDataManager.ErrorText;
  const struct {
    WORD day;
    const char* name;
  } kExercises[] = {{1, "JOGGING"}, {2, "ROWING"}, {2, "SWIMMING"}};
  for (const auto& exerciseItem : kExercises) {
    ExerciseScheduleItemRec item{};
    item.ScheduleID = exercise.ScheduleID;
    std::strcpy(item.ExerciseName, exerciseItem.name);
    item.DayNo = exerciseItem.day;
    ASSERT_TRUE(theDataManager.UserDatabase.InsertExerciseScheduleItem(&item)) << theDataManager.ErrorText;
  }
  std::vector<ExerciseScheduleItemRec> day2;
  ASSERT_TRUE(datalayer::ReadExerciseScheduleItemsOfDay(exercise.ScheduleID, 2, day2)) << theDataManager.ErrorText;
  EXPECT_EQ(Names(day2, &ExerciseScheduleItemRec::ExerciseName), (std::vector<std::string>{"ROWING", "SWIMMING"}));
  std::vector<datalayer::ScheduleRecord> schedules;
  // The shape reads exercise schedules into the common ScheduleRecord, so code that works through
  // a shape needs no record type of its own for each kind.
  ASSERT_TRUE(datalayer::kExerciseScheduleShape.readSchedules(schedules));
  EXPECT_EQ(Names(schedules, &datalayer::ScheduleRecord::ScheduleName), std::vector<std::string>{"Days"});
}

TEST_F(RecordListsTest, TheCataloguesLevelsAndLookups) {
  std::vector<FoodGroupRec> groups;
  ASSERT_TRUE(datalayer::ReadFoodGroups(groups)) << theDataManager.ErrorText;
  EXPECT_EQ(Names(groups, &FoodGroupRec::FoodGroupName), std::vector<std::string>{"FRUITS"});
  FoodSubGroupRec sub{};
  sub.FoodGroupID = groups[0].FoodGroupID;
  std::strcpy(sub.FoodSubGroupName, "APPLES");
  // The insert fills in the subgroup's id, which the food below needs, so the subgroup has to be
  // stored first.
  ASSERT_TRUE(theDataManager.FoodDatabase.InsertFoodSubGroup(sub)) << theDataManager.ErrorText;
  FoodRec food{};
  food.FoodGroupID = sub.FoodGroupID;
  food.FoodSubGroupID = sub.FoodSubGroupID;
  std::strcpy(food.FoodName, "GREEN APPLE");
  food.Size = 1;
  ASSERT_TRUE(theDataManager.FoodDatabase.InsertFood(food)) << theDataManager.ErrorText;
  // The catalogue readers take their ids as short, unlike the fields of the records.
  const auto group = static_cast<short>(sub.FoodGroupID);
  const auto subId = static_cast<short>(sub.FoodSubGroupID);

  std::vector<FoodSubGroupRec> subs;
  ASSERT_TRUE(datalayer::ReadFoodSubGroups(group, subs));
  EXPECT_EQ(Names(subs, &FoodSubGroupRec::FoodSubGroupName), std::vector<std::string>{"APPLES"});
  std::vector<FoodRec> foods;
  ASSERT_TRUE(datalayer::ReadFoods(group, subId, foods));
  EXPECT_EQ(Names(foods, &FoodRec::FoodName), std::vector<std::string>{"GREEN APPLE"});
  bool found = false;
  ASSERT_TRUE(datalayer::FoodNameTaken(group, subId, "GREEN APPLE", found));
  EXPECT_TRUE(found);
  ASSERT_TRUE(datalayer::FoodNameTaken(group, subId, "RED APPLE", found));
  EXPECT_FALSE(found);
  // APPLES is the one subgroup of the group, so the next id is not stored. The addition yields an
  // int, hence the cast back.
  ASSERT_TRUE(datalayer::FoodSubGroupStored(group, static_cast<short>(subId + 1), found));
  EXPECT_FALSE(found);

  std::vector<ExerciseGroupRec> exerciseGroups;
  ASSERT_TRUE(datalayer::ReadExerciseGroups(exerciseGroups));
  EXPECT_EQ(Names(exerciseGroups, &ExerciseGroupRec::ExerciseGroupName), std::vector<std::string>{"WALKING"});
  ASSERT_TRUE(datalayer::ExerciseNameTaken("BRISK WALK", found));
  EXPECT_FALSE(found);
}

TEST_F(RecordListsTest, AReadThatFailsIsAFailureWithItsSentenceNeverNoRows) {
  AddUser("Ann");
  std::vector<UserProfileRec> users;
  // The list is filled first, so that finding it empty after the failed read proves that the
  // reader cleared it.
  ASSERT_TRUE(datalayer::ReadUsers(0, users));
  ASSERT_EQ(users.size(), 1u);
  theDataManager.UserDatabase.CloseDatabase();
  theDataManager.FoodDatabase.CloseDatabase();
  // With the text emptied here, a sentence found after the next read must come from that read.
  theDataManager.ErrorText[0] = '\0';
  EXPECT_FALSE(datalayer::ReadUsers(0, users));
  EXPECT_TRUE(users.empty()) << "no row that was not read";
  EXPECT_STRNE(theDataManager.ErrorText, "");
  // Just the returned failure is checked. The answer means nothing when the lookup could not be
  // made.
  bool taken = true;
  EXPECT_FALSE(datalayer::UserNameTaken("Ann", taken));
  std::vector<DietScheduleItemRec> items;
  EXPECT_FALSE(datalayer::ReadDietScheduleItems(1, items));
  std::vector<FoodGroupRec> groups;
  EXPECT_FALSE(datalayer::ReadFoodGroups(groups));
}

// Each set of rows holds some that differ from the wanted ones in the plan or the day alone, so a
// reader that ignores either one returns too many.
TEST_F(RecordListsTest, TheDaysRowsAreThoseOfThePlanAndDayAndANameNarrowsTheExercises) {
  AddDiet(1, 20050102, kMealLunch, "OATS", 150, 1);
  AddDiet(1, 20050102, kMealBreakfast, "MILK", 60, 2);
  AddDiet(1, 20050103, kMealLunch, "RICE", 200, 3);
  AddDiet(2, 20050102, kMealLunch, "BREAD", 80, 4);
  AddExer(1, 20050102, "WALKING", 30, 1);
  AddExer(1, 20050102, "ROWING", 10, 2);
  // The same exercise and day under another plan, with 45 minutes instead of 30, so the time read
  // below tells which row was taken.
  AddExer(2, 20050102, "WALKING", 45, 3);

  std::vector<DailyDietRec> diet;
  ASSERT_TRUE(datalayer::ReadDailyDiet(1, 20050102, diet)) << Error();
  std::vector<std::string> foods;
  for (const DailyDietRec& row : diet) foods.push_back(row.DietFoodName);
  // MILK was inserted after OATS and still comes first: the rows do not come in the order of
  // insertion.
  EXPECT_EQ(foods, (std::vector<std::string>{"MILK", "OATS"}));

  std::vector<DailyExerRec> exer;
  // A null name means no narrowing by name, so both exercises of the day are read.
  ASSERT_TRUE(datalayer::ReadDailyExer(1, 20050102, nullptr, exer)) << Error();
  EXPECT_EQ(exer.size(), 2u);
  ASSERT_TRUE(datalayer::ReadDailyExer(1, 20050102, "WALKING", exer)) << Error();
  ASSERT_EQ(exer.size(), 1u);
  EXPECT_EQ(exer[0].ExerTimeSpent, 30.0f);
  // A list read again holds that read only.
  ASSERT_TRUE(datalayer::ReadDailyExer(1, 20050104, nullptr, exer)) << Error();
  EXPECT_TRUE(exer.empty());
}

TEST_F(RecordListsTest, CatalogueListsCountsAndSearchesReadTheRecordsAsStored) {
  MealRec meal{};
  std::strcpy(meal.MealName, "Lunch");
  ASSERT_TRUE(theDataManager.FoodDatabase.InsertMeal(meal)) << Error();
  MealItemRec item{};
  item.MealID = meal.MealID;
  item.FoodGroupID = 1;
  item.FoodSubGroupID = 1;
  std::strcpy(item.FoodName, "OATS");
  item.Quantity = 50;
  ASSERT_TRUE(theDataManager.FoodDatabase.InsertMealItem(item)) << Error();

  std::vector<MealRec> meals;
  ASSERT_TRUE(datalayer::ReadMeals(meals)) << Error();
  ASSERT_EQ(meals.size(), 1u);
  EXPECT_STREQ(meals[0].MealName, "Lunch");
  std::vector<MealItemRec> items;
  ASSERT_TRUE(datalayer::ReadMealItems(meal.MealID, items)) << Error();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].Quantity, 50.0f);
  bool held = false;
  // The item was stored as OATS and is asked for in small letters.
  ASSERT_TRUE(datalayer::MealHoldsFood(meal.MealID, "oats", held)) << Error();
  EXPECT_TRUE(held) << "names are matched in capitals";
  ASSERT_TRUE(datalayer::MealHoldsFood(meal.MealID, "RICE", held)) << Error();
  EXPECT_FALSE(held);

  std::vector<FoodGroupRec> groups;
  // This overload takes a group id, with 0 for all groups, as the readers of users and plans do.
  ASSERT_TRUE(datalayer::ReadFoodGroups(0, groups)) << Error();
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_STREQ(groups[0].FoodGroupName, "FRUITS");
  std::vector<ExerciseGroupRec> exerciseGroups;
  ASSERT_TRUE(datalayer::ReadExerciseGroups(1, exerciseGroups)) << Error();
  ASSERT_EQ(exerciseGroups.size(), 1u);
  EXPECT_STREQ(exerciseGroups[0].ExerciseGroupName, "WALKING");

  FoodRec food{};
  food.FoodGroupID = 1;
  food.FoodSubGroupID = 1;
  std::strcpy(food.FoodName, "GREEN APPLE");
  food.Size = 1;
  food.Units = 1;
  food.Calories = 52;
  ASSERT_TRUE(theDataManager.FoodDatabase.InsertFood(food)) << Error();
  std::vector<FoodRec> found;
  // Zero for group and subgroup searches the whole catalogue: the food is in group 1 and is found.
  // The keyword may stand anywhere in the name and in either case, so "apple" finds GREEN APPLE.
  EXPECT_EQ(datalayer::FindFoods(0, 0, "apple", found), datalayer::SearchOutcome::kOpen) << Error();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].Calories, 52.0f);
  // A keyword of 21 apostrophes gets an outcome of its own, which lets a caller tell a keyword to
  // change from a failed read. The row found by the search before must be gone.
  EXPECT_EQ(datalayer::FindFoods(0, 0, std::string(21, '\'').c_str(), found), datalayer::SearchOutcome::kKeywordRefused);
  EXPECT_TRUE(found.empty());
}

TEST_F(RecordListsTest, AListThatCannotBeReadIsAFailureWithASentenceNeverAnEmptyList) {
  theDataManager.DailyDatabase.CloseDatabase();
  theDataManager.FoodDatabase.CloseDatabase();
  theDataManager.ExerciseDatabase.CloseDatabase();
  theDataManager.UserDatabase.CloseDatabase();
  // The read is made while the argument is evaluated, so the text seen here is the one it left.
  // Putting "earlier" back afterwards makes each check independent: a reader that fails without a
  // sentence leaves that word and is caught.
  const auto failsWithSentence = [](bool read) {
    const std::string text = Error();
    std::strcpy(theDataManager.ErrorText, "earlier");
    return !read && !text.empty() && text != "earlier";
  };
  // The helper resets the text after a check, so the first one needs it set here.
  std::strcpy(theDataManager.ErrorText, "earlier");
  std::vector<DailyDietRec> diet;
  EXPECT_TRUE(failsWithSentence(datalayer::ReadDailyDiet(1, 20050102, diet)));
  std::vector<DailyExerRec> exer;
  EXPECT_TRUE(failsWithSentence(datalayer::ReadDailyExer(1, 20050102, nullptr, exer)));
  std::vector<MealRec> meals;
  EXPECT_TRUE(failsWithSentence(datalayer::ReadMeals(meals)));
  bool held = false;
  EXPECT_TRUE(failsWithSentence(datalayer::ExerciseSetHoldsExercise(1, "WALKING", held)));
  std::vector<ProgramRec> plans;
  EXPECT_TRUE(failsWithSentence(datalayer::ReadPlansOfUser(1, plans)));
  DietScheduleRec schedule{};
  EXPECT_TRUE(failsWithSentence(datalayer::ReadDietSchedule(1, schedule)));
  std::vector<ExerciseRec> found;
  // A search answers with an outcome instead of a bool and so does not go through the helper.
  EXPECT_EQ(datalayer::FindExercises(0, 0, "walk", found), datalayer::SearchOutcome::kFailed);
}

TEST_F(RecordListsTest, AScheduleThatIsNotThereIsAFailure) {
  DietScheduleRec schedule{};
  std::strcpy(theDataManager.ErrorText, "earlier");
  // The databases are open and the table can be read, but no schedule has id 7. A reader of a
  // single record has no empty answer to give, so it fails where a list reader would succeed with
  // no rows.
  EXPECT_FALSE(datalayer::ReadDietSchedule(7, schedule));
  EXPECT_STREQ(theDataManager.ErrorText, "Operation failure! Please try again!");
  ExerciseScheduleRec exercise{};
  EXPECT_FALSE(datalayer::ReadExerciseSchedule(7, exercise));
}

// --- Items added to a list ---

// Where in a list an item goes: the day and the meal of a schedule; meals and sets have neither.
struct Place {
  WORD day;
  // Used by the diet schedule alone; the exercise schedule takes the day and ignores this.
  WORD meal;
};

// The four kinds store different records through different calls. Each entry hides that behind the
// same few functions, so the tests below run the same steps on all of them, and a new kind needs
// an entry in Kinds() and no new test.
struct Kind {
  const char* name;
  // A new, empty list of the kind.
  std::function<WORD()> makeList;
  // The group is passed on its own because a name must count as listed whatever group it comes
  // from.
  std::function<datalayer::ListAdd(WORD list, const char* name, WORD group, Place place)> add;
  // The list's items as "name|group|day|meal", in the order they are read.
  std::function<std::vector<std::string>(WORD list)> items;
  // Places of the list that hold a name apart from {1, 1}.
  std::vector<Place> otherPlaces;
  // The database and the table of the kind's items.
  CNoxDatabase& (*database)();
  // The test of failed reads drops this table to make the list unreadable while the list's own row
  // stays.
  const char* itemTable;
  // What a read of the list that fails leaves.
  const char* readSentence;
};

// Cuts a name that is too long for the array and ends it with a zero, so a long test name cannot
// run past the field.
template <std::size_t N>
void SetName(char (&into)[N], const char* name) {
  std::snprintf(into, N, "%s", name);
}

// Kinds without a day or a meal pass 0 for it, which keeps the four parts in place for all of
// them.
std::string Row(const char* name, WORD group, WORD day, WORD meal) {
  return std::string(name) + "|" + std::to_string(group) + "|" + std::to_string(day) + "|" + std::to_string(meal);
}

// Item cannot be deduced from the two callables, so callers name it. A failed read is recorded as
// a test failure, and the function goes on with whatever rows it was given.
template <typename Item, typename Read, typename Describe>
std::vector<std::string> ReadRows(Read read, Describe describe) {
  std::vector<Item> items;
  EXPECT_TRUE(read(items)) << theDataManager.ErrorText;
  std::vector<std::string> rows;
  for (const Item& item : items) rows.push_back(describe(item));
  return rows;
}

// The list is built at the first call and kept for the rest of the run. That is sound across tests
// because the entries hold no database state: the lambdas reach theDataManager when they are
// called.
const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds = {
      {"meal",
       [] {
         MealRec meal{};
         SetName(meal.MealName, "Lunch");
         EXPECT_TRUE(theDataManager.FoodDatabase.InsertMeal(meal)) << theDataManager.ErrorText;
         // The insert has put the new id into the record; the other kinds get their list's id in
         // the same way.
         return meal.MealID;
       },
       [](WORD list, const char* name, WORD group, Place) {
         MealItemRec item{};
         item.MealID = list;
         item.FoodGroupID = group;
         // The subgroup is the same for all items, so two items with one name can differ in their
         // group alone.
         item.FoodSubGroupID = 1;
         SetName(item.FoodName, name);
         item.Quantity = 1;
         return datalayer::AddMealItem(item);
       },
       [](WORD list) {
         return ReadRows<MealItemRec>(
             [&](auto& items) { return datalayer::ReadMealItems(list, items); },
             [](const MealItemRec& item) { return Row(item.FoodName, item.FoodGroupID, 0, 0); });
       },
       {},
       []() -> CNoxDatabase& { return theDataManager.FoodDatabase.Database; },
       "MealItem",
       "Did not find selected meal item!"},
      {"exercise set",
       [] {
         ExerciseSuitRec set{};
         SetName(set.SuitName, "Mornings");
         EXPECT_TRUE(theDataManager.ExerciseDatabase.InsertExerciseSuit(set)) << theDataManager.ErrorText;
         return set.SuitID;
       },
       [](WORD list, const char* name, WORD group, Place) {
         // The place is left unnamed and unused, as for meals: a set holds a name once in all.
         ExerciseSuitItemRec item{};
         item.SuitID = list;
         item.ExerciseGroupID = group;
         item.ExerciseSubGroupID = 1;
         SetName(item.ExerciseName, name);
         item.TimeSpent = 10;
         return datalayer::AddExerciseSetItem(item);
       },
       [](WORD list) {
         return ReadRows<ExerciseSuitItemRec>(
             [&](auto& items) { return datalayer::ReadExerciseSetItems(list, items); },
             [](const ExerciseSuitItemRec& item) { return Row(item.ExerciseName, item.ExerciseGroupID, 0, 0); });
       },
       {},
       []() -> CNoxDatabase& { return theDataManager.ExerciseDatabase.Database; },
       "ExerciseSuitItem",
       "Did not find selected exercise set item!"},
      {"diet schedule",
       [] {
         DietScheduleRec schedule{0, "Week", 1, 7};
         EXPECT_TRUE(theDataManager.UserDatabase.InsertDietSchedule(&schedule)) << theDataManager.ErrorText;
         return schedule.ScheduleID;
       },
       [](WORD list, const char* name, WORD group, Place place) {
         DietScheduleItemRec item{};
         item.ScheduleID = list;
         item.FoodGroupID = group;
         item.FoodSubGroupID = 1;
         // Day and meal both go into the item, because together they decide whether a food is
         // already listed.
         item.DayNo = place.day;
         item.MealType = place.meal;
         SetName(item.FoodName, name);
         item.Quantity = 1;
         return datalayer::AddDietScheduleItem(item);
       },
       [](WORD list) {
         return ReadRows<DietScheduleItemRec>(
             [&](auto& items) { return datalayer::ReadDietScheduleItems(list, items); },
             [](const DietScheduleItemRec& item) {
               // The one kind that shows both a day and a meal in its rows.
               return Row(item.FoodName, item.FoodGroupID, item.DayNo, item.MealType);
             });
       },
       {{1, 2}, {2, 1}},
       []() -> CNoxDatabase& { return theDataManager.UserDatabase.Database; },
       "DietScheduleItem",
       "Did not find selected diet schedule item!"},
      {"exercise schedule",
       [] {
         ExerciseScheduleRec schedule{0, "Days", 0, 5};
         EXPECT_TRUE(theDataManager.UserDatabase.InsertExerciseSchedule(&schedule)) << theDataManager.ErrorText;
         return schedule.ScheduleID;
       },
       [](WORD list, const char* name, WORD group, Place place) {
         ExerciseScheduleItemRec item{};
         item.ScheduleID = list;
         item.ExerciseGroupID = group;
         item.ExerciseSubGroupID = 1;
         // The meal of the place is not stored, so two places with the same day are one place
         // here. That is why this kind's other place differs in the day.
         item.DayNo = place.day;
         SetName(item.ExerciseName, name);
         item.TimeSpent = 10;
         return datalayer::AddExerciseScheduleItem(item);
       },
       [](WORD list) {
         return ReadRows<ExerciseScheduleItemRec>(
             [&](auto& items) { return datalayer::ReadExerciseScheduleItems(list, items); },
             [](const ExerciseScheduleItemRec& item) {
               return Row(item.ExerciseName, item.ExerciseGroupID, item.DayNo, 0);
             });
       },
       {{2, 1}},
       []() -> CNoxDatabase& { return theDataManager.UserDatabase.Database; },
       "ExerciseScheduleItem",
       "Did not find selected exercise schedule item!"},
  };
  return kinds;
}

// The cases build on each other. Three of the seven are added, namely "APPLE", "APPLE " with its
// blank and "APPL", so each list ends with three items before the other places are tried.
TEST_F(RecordListsTest, AListHoldsANameOnceInItsStoredFormWhateverGroupItComesFrom) {
  struct Case {
    const char* name;
    WORD group;
    datalayer::ListAdd expected;
  };
  // In turn, on one list and place.
  const Case cases[] = {
      {"APPLE", 1, datalayer::ListAdd::kAdded},
      {"APPLE", 1, datalayer::ListAdd::kAlreadyListed},
      // Stored in capitals: the same name.
      {"apple", 1, datalayer::ListAdd::kAlreadyListed},
      {"Apple", 2, datalayer::ListAdd::kAlreadyListed},
      // Blanks are stored as typed: another name.
      {"APPLE ", 1, datalayer::ListAdd::kAdded},
      {"APPL", 1, datalayer::ListAdd::kAdded},
      // A name no list can hold is the insert's refusal.
      {"'''''''''''''''''''''", 1, datalayer::ListAdd::kFailed},
  };
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    const WORD list = kind.makeList();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string("'") + c.name + "' from group " + std::to_string(c.group));
      // Counting before and after shows that a refused or failed add stores nothing, which its
      // answer alone would not prove.
      const std::size_t before = kind.items(list).size();
      EXPECT_EQ(kind.add(list, c.name, c.group, {1, 1}), c.expected) << theDataManager.ErrorText;
      EXPECT_EQ(kind.items(list).size(), before + (c.expected == datalayer::ListAdd::kAdded ? 1 : 0));
      if (c.expected == datalayer::ListAdd::kFailed) {
        EXPECT_STREQ(theDataManager.ErrorText, "Name too long or too many quotes in name!");
      }
    }
    EXPECT_EQ(kind.items(list).size(), 3u);

    // Another list of the kind holds its own names.
    const WORD other = kind.makeList();
    // The first list already holds APPLE, and the new one must take it all the same. A check that
    // looked through the whole table would refuse it.
    EXPECT_EQ(kind.add(other, "apple", 2, {1, 1}), datalayer::ListAdd::kAdded) << theDataManager.ErrorText;
    const std::vector<std::string> otherItems = kind.items(other);
    ASSERT_EQ(otherItems.size(), 1u);
    // Compares the start of the row, since day and meal differ between kinds. The name must have
    // been stored in capitals and the group must be the 2 that was passed.
    EXPECT_EQ(otherItems[0].rfind("APPLE|2|", 0), 0u) << otherItems[0];

    // A schedule holds a name once per day (a diet schedule once per meal of the day).
    for (const Place& place : kind.otherPlaces) {
      SCOPED_TRACE("day " + std::to_string(place.day) + " meal " + std::to_string(place.meal));
      // The name is free at the new place although {1, 1} holds it. Once added, it is refused
      // there too, in small letters and from another group.
      EXPECT_EQ(kind.add(list, "APPLE", 1, place), datalayer::ListAdd::kAdded) << theDataManager.ErrorText;
      EXPECT_EQ(kind.add(list, "apple", 2, place), datalayer::ListAdd::kAlreadyListed);
    }
    // Meals and sets have no other places and stay at 3 items, the exercise schedule reaches 4 and
    // the diet schedule 5.
    EXPECT_EQ(kind.items(list).size(), 3u + kind.otherPlaces.size());
  }
}

TEST_F(RecordListsTest, AListThatCannotBeReadIsAFailureWithTheReadsSentenceNeverAListWithoutTheName) {
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    const WORD list = kind.makeList();
    // PEAR is stored while the table is still there. After the drop, one name would have been a
    // duplicate and the other new, and both must get the same failure. Dropping one kind's table
    // leaves the later kinds their own, even where two share a database.
    ASSERT_EQ(kind.add(list, "PEAR", 1, {1, 1}), datalayer::ListAdd::kAdded) << theDataManager.ErrorText;
    // The items' table goes; the list stays. An insert would fail with a sentence of its own.
    ASSERT_EQ(NoxDropTable(kind.database().GetHandle(), kind.itemTable), NOX_OK);
    // A text that no reader writes, so the sentence compared below must have been set by an add
    // made after the drop.
    std::snprintf(theDataManager.ErrorText, sizeof theDataManager.ErrorText, "earlier");
    for (const char* name : {"PEAR", "PLUM"}) {
      SCOPED_TRACE(name);
      EXPECT_EQ(kind.add(list, name, 2, {1, 1}), datalayer::ListAdd::kFailed);
      // The sentence must be that of the read. An add that took the unreadable list for an empty
      // one would go on to the insert and leave the insert's sentence instead.
      EXPECT_STREQ(theDataManager.ErrorText, kind.readSentence);
    }
  }
}

}  // namespace
}  // namespace tv::test
