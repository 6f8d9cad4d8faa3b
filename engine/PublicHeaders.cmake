# The engine's public face: the only engine headers that code outside engine/ may include
# (tests/IncludeWalls.cmake fails on any other, and on a public header that includes a private
# one; the engine's own tests under tests/engine and its fuzz targets under tests/fuzz may reach
# every header). Every other header of engine/, storage/ and sql/ is private to the engine and may
# change without a caller outside noticing. The storage layer under storage/ lies below this face:
# of the code outside the engine only the engine's own tools (tools/) reach it, through its
# context storage/ZpoContext.h, to read and write database files record by record; its kinds and
# capacities reach every other caller as the engine's own (NoxTypes.h). Functions without the Nox
# or zpo prefix are the engine's internals, which code outside the engine never names, also where
# a public header declares one for the engine's own use (NoxValue.h). A caller includes the public
# header of what it uses: the public headers forward-declare what they only mention.
#   NoxClasses.h        the wrapper classes (database, table, recordset with its cursor, blob)
#   NoxStatements.h     every statement's entry: insert, update, delete, select and the freeing of
#                       its result set, the table statements with keys and the change-log purge,
#                       the database statements, the purge after a HotSync, the statement texts
#                       and the create texts and token rules tools read and write them by
#   NoxEnvironment.h    the run context every database of a run is bound to
#   NoxValue.h          typed values, field types and the text, number and date-time routines
#   NoxTypes.h          the result codes and field type codes every caller checks against, the
#                       database kinds and capacities every caller that creates a database names,
#                       the four-character codes and the results of the calls on stored records
#   Nox.h               the database handle for callers that work on it (GetHandle): its lifecycle
#                       and error text, row ids, the header image the conduit reads stamps from,
#                       the replacement and deletion of database files beside their journals, and
#                       the large values
#   NoxTableDesc.h      table descriptors (fields, keys, value blocks) that the exchange, the merge
#                       and the tools load, build and free, with their limits and key options
#   NoxCatalog.h        the tables of a database by name and id, its password and its note
#   NoxCursor.h         the cursor and typed getters of a result set held directly (GetResultSet)
#   NoxResultText.h     the meaning of each result code, and the frame that gives a failure a text
#   NoxRawRecords.h     records below the tables for the conduit, pdbtool and the sync merge: the
#                       numbered storage records with their attribute words, which the conduit
#                       mirrors record by record, the record-id lists and change logs, record
#                       images with their typed values, key fields and the value order the merge
#                       shares with the engine
#   NoxCard.h           engine files on the handheld's expansion card, which the conduit lists
#   NoxJournal.h        the rollback journal's name beside a database file and whether its bytes
#                       hold a statement that did not end, for the device sync, which reaches the
#                       device's database files only file by file
# Paths are relative to the repository root, as the includes spell them.
set(TV_ENGINE_PUBLIC_HEADERS
  engine/NoxClasses.h
  engine/NoxStatements.h
  engine/NoxEnvironment.h
  engine/NoxValue.h
  engine/NoxTypes.h
  engine/Nox.h
  engine/NoxTableDesc.h
  engine/NoxCatalog.h
  engine/NoxCursor.h
  engine/NoxResultText.h
  engine/NoxRawRecords.h
  engine/NoxCard.h
  engine/NoxJournal.h)

# The storage layer's face, which of the code outside the engine only its tools (tools/) include.
set(TV_ENGINE_STORAGE_CONTEXT engine/storage/ZpoContext.h)
