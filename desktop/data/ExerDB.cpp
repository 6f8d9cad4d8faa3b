// The exercise catalogue: opening the delivered file and adding the exercise set tables it lacks.
#include "desktop/data/ExerDB.h"

#include "desktop/data/DataManager.h"

namespace {

void FormatSuitTable() {
  datalayer::FormatStatement("Create table %s(%s uint16 not null,%s char(30),primary key(%s))", "ExerciseSuit",
                             "SuitID", "SuitName", "SuitID");
}

void FormatSuitItemTable() {
  datalayer::FormatStatement(
      "Create table %s(%s uint16 not null,%s char(30) not null,%s uint16 not null,%s uint16 not null,%s float,%s "
      "float,%s uint32 not null,primary key(%s,%s,%s,%s))",
      "ExerciseSuitItem", "SuitID", "ExerciseName", "ExerciseGroupID", "ExerciseSubGroupID", "TimeSpent",
      "CaloriesBurnt", "ID", "SuitID", "ExerciseGroupID", "ExerciseSubGroupID", "ExerciseName");
}

}  // namespace

CExerDB::~CExerDB() {
  CloseDatabase();
  ErrorText = nullptr;
}

NOX_ERR CExerDB::OpenDatabase(std::uint32_t creator, const char* path, const char* type,
                              CNoxEnvironment* environment, char* errorText) {
  ErrorText = errorText;
  static constexpr datalayer::CatalogTable kTables[] = {
      {"ExerciseSuit", &FormatSuitTable, "Create Table 'ExerciseSuit' failure! The details is: "},
      {"ExerciseSuitItem", &FormatSuitItemTable, "Create Table 'ExerciseSuitItem' failure! The details is: "},
  };
  return datalayer::OpenCatalog(Database, creator, path, type, environment, ErrorText,
                                "Fatal Error:Init ExerciseDatabase error!", "Fatal Error:Open ExerciseDatabase error!",
                                false, kTables, 2);
}

void CExerDB::CloseDatabase() { Database.Close(); }
