// The engine's records below its tables, for the programs outside the engine that read or write a
// database record by record rather than by statements: the HotSync conduit, which mirrors handheld
// databases into storage databases and back; pdbtool, which converts between handheld database
// files and engine files; and the merge of a table with its handheld or device copy, which pairs
// rows by their change-log entries and compares them field by field.
//
// What this header makes public: the storage layer's records of an open database (numbered
// records with their attribute words, the storage context NoxGetContext hands out, the database
// capacities and kinds, the storage layer's last system failure text); the engine files on the
// handheld's expansion card; a table's record-id list and change log entries, the record of a row
// id and the record image of a row with its typed values; and the one ordering of typed values
// that the engine and the merge must share. The headers below stay private to the engine: code
// outside engine/ includes this one, so what it promises is named here and nowhere else.
//
// Ownership and failures are those of the functions as their own headers state them.
#pragma once

#include "engine/Nox.h"
#include "engine/NoxCompare.h"
#include "engine/NoxEval.h"
#include "engine/NoxRecord.h"
#include "engine/NoxTableLists.h"
#include "engine/storage/NoxCard.h"
#include "engine/storage/ZpoContext.h"
#include "engine/storage/ZpoFile.h"
