// The rollback journal beside a database file, as seen by a program that handles database files
// it cannot open through this engine (another machine's, reached file by file): the journal's
// name, and whether its bytes hold a statement that did not end, or a header too damaged to
// tell. Such a statement left the file half changed, and only this engine's next open of the
// database on its own machine puts it back (or, for a damaged journal, refuses it); a journal
// whose statement ended holds nothing the file lacks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

std::string NoxJournalPath(const char* databasePath);
bool NoxJournalHoldsStatement(const std::vector<std::uint8_t>& journal);
