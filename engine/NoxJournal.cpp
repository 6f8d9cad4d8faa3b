/*
 * Forwards the journal's naming and its statement test to ZpoJournal, adding no logic.
 */
#include "engine/NoxJournal.h"

#include "engine/storage/ZpoJournal.h"

std::string NoxJournalPath(const char* databasePath) { return ZpoJournal::PathOf(databasePath); }

bool NoxJournalHoldsStatement(const std::vector<std::uint8_t>& journal) { return ZpoJournal::HoldsStatement(journal); }
