// Shared pieces of the fuzz targets: the engine run that every input goes through, with a fixed
// schema (a keyed table of every field type, a join into a second table, computed fields, stored
// rows), and the input turned into a statement text.
//
// Every target defines LLVMFuzzerTestOneInput; the fuzz build links libFuzzer's main, the test
// build links FuzzReplayMain.cpp, which runs every file of the folders it is given through it.
// The databases live for the whole process, in a private prefix folder removed at exit. Entry
// functions must leave them as they found them, so that an input replays alike in any order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/Nox.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace tv::fuzz {

// The fixed-schema memory database in the chosen byte order: table "Grp" (ID uint16 key, Label
// char(20)) and table "Food" with a field of every type, a join into Grp, a calculate and a
// condition field, and a few rows in each.
NOX_DB* SchemaDB(bool handheld);

// Creates and opens the database the handle names and fills it with the fixed schema and its rows;
// aborts the run when that fails. The caller closes it.
void MakeSchemaDB(NOX_DB* db, const NOX_DBSIZES& sizes);

// The input as a terminated text (bytes after a zero byte are cut).
std::string InputText(const std::uint8_t* data, std::size_t size);

// A path in the run's private folder for files the targets write.
std::string FilePath(const char* name);

// Writes the bytes as the file `name` of the run's private folder and binds *db to it as a desktop
// database in the chosen byte order, closed; the caller opens it.
void BindInputFile(const std::uint8_t* data, std::size_t size, const char* name, bool handheld, NOX_DB* db);

// The engine run itself: the environment every database of the targets is bound to.
class CNoxEnvironment& Environment();

}  // namespace tv::fuzz
