// Databases the Jet tests write: a small one with a value of every kind the exchange sends
// (accented Windows letters, nulls, doubles, dates, long memos), and a large one whose rows and
// index fill many pages.
#pragma once

#include <string>
#include <vector>

#include "platform/ado/jet/JetModel.h"

namespace jet::test {

// Tables "FoodGroup" (key FoodGroupID) and "Journal" (key Name, Day; every column type the writer
// stores; a memo of 4,096 characters and one of 20,000).
Database Sample();

// One table "Big" of `rows` rows keyed by an integer, with a text and a double per row.
Database Big(int rows);

// Runs a shell command, returning what it printed on standard output and its exit status.
std::string Run(const std::string& command, int* status = nullptr);

// True when the mdbtools programs are installed.
bool HaveMdbTools();

}  // namespace jet::test
