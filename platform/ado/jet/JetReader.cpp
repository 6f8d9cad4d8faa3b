#include "platform/ado/jet/JetModel.h"

namespace jet {

bool ReadDatabase(const std::string& path, Database* database, std::string* error) {
  (void)path;
  (void)database;
  if (error) *error = "reading is not built yet";
  return false;
}

}  // namespace jet
