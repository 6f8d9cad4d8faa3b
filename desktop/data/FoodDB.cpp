// The food catalogue: opening the delivered file and adding the meal tables it lacks.
#include "desktop/data/FoodDB.h"

#include "desktop/data/DataManager.h"

namespace {

void FormatMealTable() {
  datalayer::FormatStatement("Create table %s(%s uint16 not null,%s char(30),primary key(%s))", "Meal", "MealID",
                             "MealName", "MealID");
}

void FormatMealItemTable() {
  datalayer::FormatStatement(
      "Create table %s(%s uint16 not null,%s char(30) not null,%s uint16 not null,%s uint16 not null,%s float,%s "
      "uint16 not null,%s float,%s float,%s float,%s float,%s float,%s float,%s float,%s float,%s float,%s uint32 not "
      "null,primary key(%s,%s,%s,%s))",
      "MealItem", "MealID", "FoodName", "FoodGroupID", "FoodSubGroupID", "Quantity", "Units", "Calories", "Fat",
      "SaturatedFat", "Protein", "Carbohydrates", "Fiber", "Sugar", "Cholesterol", "Sodium", "ID", "MealID",
      "FoodGroupID", "FoodSubGroupID", "FoodName");
}

}  // namespace

CFoodDB::~CFoodDB() { ErrorText = nullptr; }

NOX_ERR CFoodDB::OpenDatabase(std::uint32_t creator, const char* path, const char* type,
                              CNoxEnvironment* environment, char* errorText) {
  ErrorText = errorText;
  static constexpr datalayer::CatalogTable kTables[] = {
      {"Meal", &FormatMealTable, "Create Table 'Meal' failure! The details is: "},
      {"MealItem", &FormatMealItemTable, "Create Table 'MealItem' failure! The details is: "},
  };
  return datalayer::OpenCatalog(Database, creator, path, type, environment, ErrorText,
                                "Fatal Error:Init FoodDatabase failure! The details is: ",
                                "Fatal Error:Open FoodDatabase failure! The details is: ", true, kTables, 2);
}

void CFoodDB::CloseDatabase() { Database.Close(); }
