// The engine's folders on the handheld's expansion card and the search for engine files there:
// making "/PALM", "/PALM/Programs" and the application folder on the card's first volume, and
// counting and listing the files of one extension in a folder and every folder below it.
//
// Only the conduit's build reaches the card; in the desktop program's and the provider's builds
// every function answers "no card" (0, nothing found). Folder paths live in the caller's buffer
// of NOX_CARD_PATH_SIZE bytes: the walk appends names to it and cuts them off again, and a name
// that would not fit that buffer, or a full path that would not fit an entry, is skipped, never
// written past either. Nothing here hands out memory the caller must free by hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr std::size_t NOX_CARD_PATH_SIZE = 128;
inline constexpr std::size_t NOX_CARD_NAME_SIZE = 32;
inline constexpr std::size_t NOX_CARD_ENTRY_PATH_SIZE = 80;

// One file found on the card (an in-memory record for the conduit, not a stored structure).
struct NOX_CARDFILE {
  char name[NOX_CARD_NAME_SIZE];        // the name without its extension, at most 31 characters
  char path[NOX_CARD_ENTRY_PATH_SIZE];  // the full path on the card, extension included
  std::uint16_t volume;
};

// 1 when `appFolder` exists (or was made) on the card's first volume, its volume stored in
// *volume; 1 at once when *volume is already non-zero; 0 otherwise (no card service, no volume,
// a folder that cannot be made).
int NoxMakeCardFolders(const char* appFolder, std::uint16_t* volume);

// The number of files ending in `extension` (case ignored; the whole name may not be the
// extension) in the folder `path` and all folders below it. `path` (NOX_CARD_PATH_SIZE bytes)
// gets a "/" at its end when it had none.
int NoxCountCardFiles(std::uint16_t volume, char* path, const char* extension);

// Fills up to *capacity entries with the files NoxCountCardFiles counts, in the walk's order;
// *capacity receives the number filled. Always 1.
int NoxListCardFiles(std::uint16_t volume, char* path, const char* extension, int* capacity,
                     NOX_CARDFILE* entries);

// Counts and lists the files over every volume. An empty `path` is filled with a volume's default
// folder for the extension (a volume without one is skipped). *entries receives the files and
// *count their number; true when any file was found.
bool NoxFindCardFiles(char* path, const char* extension, int* count, std::vector<NOX_CARDFILE>* entries);
