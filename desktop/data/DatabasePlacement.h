// Databases built beside the live ones of the data folder, put in their place all or none, across
// a process stopped at any moment.
//
// A database "<name>" is built as "<name>.importing"; the live one, when there is one, steps
// aside to "<name>.before-import" and the built one takes its name. Before the first rename a
// record of the placement goes into the data folder (kPlacementRecordName, written under a
// temporary name, flushed and renamed into place); it stays until every rename is done and every
// set-aside file is gone, or until every rename is undone and every built file is gone. The next
// open of the data folder reads it and finishes the placement when every built database already
// has its name, else undoes it: every database is then all old or all new, and none is missing.
//
// The record is plain text, one item a line, each line ended by LF (0x0A):
//   record   = "Trimvantage placement 1" LF 1*entry "end" LF
//   entry    = ("aside" / "new") " " name " " size " " checksum LF
//   name     = a product database's file name: "UserDB.wde", "FoodDB.wde", "ExerDB.wde" or
//              "DailyDB<n>.wde" as DailyDatabaseName spells it; no name twice
//   size     = the built database's length in bytes: 1 to 20 decimal digits
//   checksum = the built database's BuiltDatabaseChecksum: 16 lower-case hexadecimal digits
// "aside": a live database of that name steps aside; "new": there was none. Nothing may follow
// the "end" line. A record that breaks this grammar is refused and nothing is changed.
//
// The record is trusted no further than the files bear it out: a file is taken for the one the
// import built, and renamed or removed as such, only when its size and checksum are those the
// record keeps. Anything else refuses the record, and nothing is changed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The suffixes of a database being built and of a live one that stepped aside.
inline constexpr char kBuildingSuffix[] = ".importing";
inline constexpr char kSetAsideSuffix[] = ".before-import";
inline constexpr char kPlacementRecordName[] = "Import.placement";

enum class Placement {
  kPlaced,  // every built database has its name (failures, if any, are about removing set-aside files)
  kUndone,  // every database is as before and the built ones are gone, or nothing was moved
  kLeft,    // the undoing failed too: the record stays and the next open finishes or undoes it
};

// Puts "<folder>\<name>.importing" in place of "<folder>\<name>" for every name (a product
// database's file name, without folder), all or none. Each built database is put on the disk
// (flushed) before the record is written, so that a power cut after the placement finds every
// placed database whole. A step that fails leaves a line in *failures. A set-aside file already
// waiting under one of the names is refused before anything moves: it may be the only copy of an
// earlier database.
[[nodiscard]] Placement PlaceBuiltDatabases(const std::string& folder, const std::vector<std::string>& names,
                                            std::vector<std::string>* failures);

// Finishes or undoes a placement that a stopped process left in `folder`. True when none was
// left or it is now finished or undone (the record and its set-aside or built files are then
// gone); then the files a stopped import leaves while it builds a product database are removed
// too: "<db>.importing", the engine's file it is created under ("<db>.importing.<pid>-<n>.tmp"),
// the journal of either and the record's temporary file, and no other file, whatever its name
// ends in. False with a sentence in *error that names the record: when it cannot be read or
// breaks its grammar, or when the files of the folder are in no state a placement leaves or are
// not the files it built (then nothing is changed), or when a rename or removal fails (then the
// record stays for the next open).
[[nodiscard]] bool RecoverPlacement(const std::string& folder, std::string* error);

// Whether `folder` holds the record of a placement, or may: a record that cannot be probed counts.
// A program that finds one settles it only while it holds the folder's SyncRunLock, which an
// import holds for its whole run: the record may be a live import's.
[[nodiscard]] bool PlacementRecordLeft(const std::string& folder);

// What a record keeps of a built database: its length and the FNV-1a (64 bits) of its bytes.
struct BuiltDatabasePrint {
  std::uint64_t size = 0;
  std::uint64_t checksum = 0;
};
// Reads the file at `path` whole; false with the system's error (GetLastError) when it cannot be.
[[nodiscard]] bool BuiltDatabaseChecksum(const std::string& path, BuiltDatabasePrint* print);
