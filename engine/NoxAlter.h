// Changing the fields of an existing table: adding a field, deleting one, or modifying a field's
// name, key level, key option, join target or default. Adding and deleting change the record
// layout, so every stored record of the table is rebuilt in the new layout: each into a spare
// record, whose row id the list entry then takes, the old record becoming the spare for the next
// (so each rebuilt record carries the row id its predecessor had, and the last old row id is
// released). Large values move with their records: their descriptors name the new owner and
// field offset. Every alter ends by purging the change log (records flagged deleted go, the log
// becomes a copy of the record-id list) and by marking the table's directory entry changed.
//
// Ownership: the caller keeps the request descriptor and its value block; on a successful modify
// that supplies a value block, the table takes it and the request receives the field's previous
// block (or none). Failures: a NOX_ERR with the message in the handle's error text. Every check
// runs before anything is written; a storage failure part way through a rebuild leaves the
// records rebuilt so far in the new layout (there are no transactions).
#pragma once

#include "engine/Nox.h"
#include "engine/NoxSchema.h"
#include "engine/NoxStatements.h"
