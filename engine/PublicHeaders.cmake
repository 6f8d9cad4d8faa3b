# The engine's public face: the only engine headers that code outside engine/ may include
# (tests/IncludeWalls.cmake fails on any other; the engine's own tests under tests/engine and its
# fuzz targets under tests/fuzz may reach every header). Every other header of engine/, storage/
# and sql/ is private to the engine and may change without a caller outside noticing.
#   NoxClasses.h     the wrapper classes (database, table, recordset with its cursor, blob), and
#                    the function interface they forward to, for callers that work on a handle:
#                    the database handle and lifecycle, table descriptors, the catalogue, notes and
#                    keys, copies, inserts and updates, create and alter texts, the token
#                    rules of statement texts, result texts
#   NoxStatements.h  every statement's entry: insert, update, delete, select, the table and
#                    database statements, the purge after a HotSync and the statement texts
#   NoxEnvironment.h the run context every database of a run is bound to
#   NoxValue.h       typed values, field types and the text, number and date-time routines
#   NoxTypes.h       the result codes and field type codes every caller checks against
#   NoxRawRecords.h  records below the tables: the storage records the conduit mirrors and
#                    pdbtool read and write, engine files on the expansion card, and the record-id
#                    lists, change logs, record images and value order of the sync merge
#   NoxJournal.h     the rollback journal's name beside a database file and whether its bytes
#                    hold a statement that did not end, for the device sync, which reaches the
#                    device's database files only file by file
# Paths are relative to the repository root, as the includes spell them.
set(TV_ENGINE_PUBLIC_HEADERS
  engine/NoxClasses.h
  engine/NoxStatements.h
  engine/NoxEnvironment.h
  engine/NoxValue.h
  engine/NoxTypes.h
  engine/NoxRawRecords.h
  engine/NoxJournal.h)
