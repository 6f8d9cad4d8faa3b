// The database file container shared by desktop files and files on the expansion card: a 38-byte
// little-endian file header, a table of 8-byte record entries, a table of 2-byte block owners and
// a data area of equal-sized blocks. A record owns the blocks between its first and last block
// whose owner entry holds its number; new blocks are always appended, and every deletion or shrink
// closes the holes at once by moving the highest eligible blocks down (compaction), so the file
// never carries free blocks once a statement ends. Inside a statement on a desktop file the
// compactions are made in memory, and the file takes their block moves, table entries and its new
// length together when the statement ends (the block moves earlier, at the next read or write of
// a record, and all of it before the file grows). Every change's old bytes first go into the
// rollback journal (ZpoJournal), whose statements the open undoes when a process stopped inside one. A statement
// that fails is undone at its end (see EndStatement). The writes of each
// step are still ordered so that a file written without a journal and stopped halfway opens
// wherever the format allows, with every record as it was or as the step made it; the open checks
// the tables and refuses any other state (see CheckTables). After a failed write of the tables,
// the header or the journal the container answers every record call with ZPO_ERR_FAILED until its
// statement ends and is undone.
//
// A desktop file keeps both tables in memory while it is open, and its bytes mapped (shared):
// reads and writes are the map's, and a write changes only the bytes it changes. A card file
// reads and writes each entry in the file when it is needed. Any file failure, short transfer or damaged structure
// (counts, block numbers or offsets that do not fit the capacities or the file) answers
// ZPO_ERR_FAILED. An open ZpoContainer owns its file and closes it when destroyed. The byte tables
// and the invariants C1 to C5 the code keeps are in docs/file-format.md.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/storage/ZpoFile.h"
#include "engine/storage/ZpoJournal.h"
#include "engine/storage/ZpoStore.h"

class ZpoContainer final : public ZpoStore {
 public:
  static constexpr std::uint32_t kVersion = 0x00010200;
  static constexpr std::uint32_t kHeaderSize = 38;
  static constexpr std::uint32_t kEntrySize = 8;
  static constexpr std::uint32_t kOwnerSize = 2;

  // Replaces any file of that name with an empty container of the given capacities.
  [[nodiscard]] static ZPO_ERR Create(ZPO_KIND kind, std::uint16_t volume, const char* path, std::uint32_t creator,
                                      std::uint32_t type, const ZPO_DBSIZES& sizes);
  // The capacity triple of an existing file, which is closed again.
  [[nodiscard]] static ZPO_ERR ReadSizes(ZPO_KIND kind, std::uint16_t volume, const char* path, ZPO_DBSIZES* sizes,
                                         std::string* refusal = nullptr);
  // Opens the file without sharing; desktop files load both tables. Both first undo a statement
  // its journal holds; a file whose journal does not lead back to it is not opened, and
  // *refusal (when given) says why (see ZpoJournal::Recover).
  [[nodiscard]] static ZPO_ERR Open(ZPO_KIND kind, std::uint16_t volume, const char* path,
                                    std::unique_ptr<ZpoContainer>* opened, std::string* refusal = nullptr);

  ~ZpoContainer() override;
  ZpoContainer(const ZpoContainer&) = delete;
  ZpoContainer& operator=(const ZpoContainer&) = delete;

  // Statements of an opened file: every change between the outermost begin and its end is undone
  // together by the next open if the process stops before the end. The outermost end undoes the
  // statement at once, file and memory copies alike, when `undo` asks it (the statement failed)
  // or when a change failed or the end cannot make the changes permanent (then it answers
  // ZPO_ERR_FAILED); the container then answers as before the statement. Only when the old
  // bytes cannot be written back is the statement left for the next open to undo, and the
  // container broken until then. A statement that changed the file moves its last-write time
  // before its end returns. Changes outside every statement are each a statement of their
  // own (the context sees to that). *undone (when given) tells whether the end undid the
  // statement.
  void BeginStatement();
  [[nodiscard]] ZPO_ERR EndStatement(bool undo = false, bool* undone = nullptr);

  // The whole record in a new buffer of its size (a query).
  [[nodiscard]] ZPO_ERR Load(std::uint16_t record, std::unique_ptr<std::uint8_t[]>* bytes, std::uint16_t* size);
  // Gives a queried buffer back: sets 0x40 and writes the buffer over the record's blocks (no
  // further than the record's present size, should it have shrunk since).
  [[nodiscard]] ZPO_ERR StoreBack(std::uint16_t record, const std::uint8_t* bytes, std::uint16_t size);

  [[nodiscard]] ZPO_ERR GetSizes(ZPO_DBSIZES* sizes) override;
  [[nodiscard]] ZPO_ERR GetRecordCount(std::uint16_t* count) override;
  [[nodiscard]] ZPO_ERR NewRecord(std::uint16_t size, std::uint16_t hint, std::uint16_t* record) override;
  [[nodiscard]] ZPO_ERR DeleteRecord(std::uint16_t record) override;
  [[nodiscard]] ZPO_ERR RemoveRecord(std::uint16_t record) override;
  [[nodiscard]] ZPO_ERR GetAttr(std::uint16_t record, std::uint16_t* attr) override;
  [[nodiscard]] ZPO_ERR SetAttr(std::uint16_t record, std::uint16_t attr) override;
  [[nodiscard]] ZPO_ERR Resize(std::uint16_t record, std::uint16_t size) override;
  [[nodiscard]] ZPO_ERR GetSize(std::uint16_t record, std::uint16_t* size) override;
  [[nodiscard]] ZPO_ERR Read(std::uint16_t record, void* buffer, std::uint16_t offset, std::uint16_t length) override;
  [[nodiscard]] ZPO_ERR Write(std::uint16_t record, const void* buffer, std::uint16_t offset, std::uint16_t length) override;
  const std::uint8_t* View(std::uint16_t record, std::uint16_t offset, std::uint16_t length) override;

 private:
  struct Entry {
    std::uint16_t size = 0;
    std::uint16_t first = 0;  // 1-based block numbers; 0 when the record holds no blocks
    std::uint16_t last = 0;
    std::uint16_t attr = 0;
    bool IsFree() const { return size == 0 && first == 0 && last == 0 && attr == 0; }
    // A deletion marker holds none; neither does an entry whose write stopped halfway.
    bool HoldsBlocks() const { return first != 0 && last != 0; }
    bool operator==(const Entry&) const = default;
  };

  ZpoContainer(ZPO_KIND kind, ZpoFileRef file) : kind_(kind), file_(file) {}
  [[nodiscard]] static ZPO_ERR OpenHeader(ZPO_KIND kind, std::uint16_t volume, const char* path,
                                          std::unique_ptr<ZpoContainer>* opened, std::string* refusal);

  // Header fields, decoded from and encoded into header_.
  std::uint16_t RecordCapacity() const;
  std::uint16_t BlockCapacity() const;
  std::uint16_t RecordCount() const;
  std::uint16_t UsedBlocks() const;
  std::uint16_t BlockSize() const;
  void SetCounts(std::uint16_t recordCount, std::uint16_t usedBlocks);
  [[nodiscard]] ZPO_ERR WriteHeader();
  [[nodiscard]] ZPO_ERR CheckHeader();
  // Reads both tables whole.
  [[nodiscard]] ZPO_ERR LoadTables(std::vector<Entry>* entries, std::vector<std::uint16_t>* owners);
  // The structural check of an opened file; desktop files keep the tables it read.
  [[nodiscard]] ZPO_ERR CheckTables();

  std::uint32_t RecordTableOffset() const { return kHeaderSize; }
  std::uint32_t BlockTableOffset() const;
  std::uint32_t DataOffset() const;
  std::uint64_t BlockOffset(std::uint32_t block) const;
  std::uint16_t BlocksFor(std::uint16_t size) const;

  // Reads into `into`, or writes `from` when `into` is null, through the file calls.
  [[nodiscard]] ZPO_ERR MoveAt(std::uint64_t offset, std::uint32_t length, void* into, const void* from);
  // Writes into the map when there is one, else through the file calls; nothing is kept first.
  [[nodiscard]] ZPO_ERR PutAt(std::uint64_t offset, const void* buffer, std::uint32_t length);
  [[nodiscard]] ZPO_ERR ReadAt(std::uint64_t offset, void* buffer, std::uint32_t length);
  [[nodiscard]] ZPO_ERR WriteAt(std::uint64_t offset, const void* buffer, std::uint32_t length);
  // WriteAt of bytes whose old bytes KeepOldBytes has already given the journal.
  [[nodiscard]] ZPO_ERR WriteKept(std::uint64_t offset, const void* buffer, std::uint32_t length);
  // A write of the header or a table: its failure leaves the container broken.
  [[nodiscard]] ZPO_ERR WriteTable(std::uint64_t offset, const void* buffer, std::uint32_t length);
  [[nodiscard]] ZPO_ERR SetLength(std::uint64_t length);
  // The file's length as far as the container knows it: every byte for a mapped file, the used
  // blocks' end for a card file (bytes past it belong to no record).
  std::uint64_t FileLength() const;
  // Puts the old bytes of [offset, offset + length) into the journal before they change; a
  // failure leaves the container broken, as a change that cannot be undone must not be made.
  // The statement's first call names the file in the journal (see hashed_).
  [[nodiscard]] ZPO_ERR KeepOldBytes(std::uint64_t offset, std::uint64_t length);
  [[nodiscard]] ZPO_ERR KeepOldRanges(const ZpoJournal::Range* ranges, std::size_t count);
  [[nodiscard]] ZPO_ERR FlushJournal(bool always = false);
  // Moves the file's last-write time once the statement's writes are done: writes through the map
  // do not (tmpfs never, other file systems only at the first write to a clean page), and the
  // device sync fetches a file only when its time moved. One call a statement, none when the
  // statement's length change moved the time already.
  [[nodiscard]] ZPO_ERR MarkWritten();
  // Writes the outermost statement's old bytes back into the file (when it took any), ends the
  // statement and reloads.
  [[nodiscard]] ZPO_ERR UndoStatement();
  [[nodiscard]] ZPO_ERR Reload();
  void NoteFileChange() {
    if (journal_ && journal_->InStatement()) fileChanged_ = true;
  }
  // Desktop files: maps the file (again), over its length or the capacity's end if longer, so
  // that growing within the capacity needs no new map. A map that cannot be made is an error.
  [[nodiscard]] ZPO_ERR MapFile(std::uint64_t atLeast = 0);

  static Entry DecodeEntry(const std::uint8_t* raw);
  // Entries and owners, from the memory copies (desktop) or the file (card).
  [[nodiscard]] ZPO_ERR ReadRawEntry(std::uint16_t record, Entry* entry);
  // A used entry of a record number in range, its blocks checked against the used blocks.
  [[nodiscard]] ZPO_ERR ReadEntry(std::uint16_t record, Entry* entry);
  [[nodiscard]] ZPO_ERR WriteEntry(std::uint16_t record, const Entry& entry);
  [[nodiscard]] ZPO_ERR ReadOwners(std::uint16_t firstBlock, std::uint16_t count, std::vector<std::uint16_t>* owners);
  [[nodiscard]] ZPO_ERR WriteOwners(std::uint16_t firstBlock, const std::uint16_t* owners, std::uint16_t count);
  [[nodiscard]] ZPO_ERR SetOwners(std::uint16_t firstBlock, std::uint16_t count, std::uint16_t owner);

  // The blocks a live record owns, in ascending order; their number must fit its size.
  [[nodiscard]] ZPO_ERR OwnedBlocks(std::uint16_t record, const Entry& entry, std::vector<std::uint16_t>* blocks);
  // Reads into `into`, or writes `from` when `into` is null.
  [[nodiscard]] ZPO_ERR Transfer(std::uint16_t record, const Entry& entry, std::uint16_t offset, std::uint16_t length,
                                 std::uint8_t* into, const std::uint8_t* from);
  [[nodiscard]] ZPO_ERR MarkModified(std::uint16_t record, Entry* entry);
  [[nodiscard]] ZPO_ERR ShedBlocks(std::uint16_t record, Entry entry, std::uint16_t keep);
  // Frees the record's blocks, leaves a deletion marker and compacts.
  [[nodiscard]] ZPO_ERR MakeMarker(std::uint16_t record, Entry entry);
  // Keeps the old bytes of the header, the owners of `blocks` blocks from `firstBlock` and the
  // record's entry, which a growth changes, so that they reach the journal in one write.
  [[nodiscard]] ZPO_ERR KeepTableBytes(std::uint16_t firstBlock, std::uint16_t blocks, std::uint16_t record);
  [[nodiscard]] ZPO_ERR Extend(std::uint16_t blocks);
  // The owners of the used blocks to change: desktop files' memory copy itself, a card file's
  // read into scratch.
  [[nodiscard]] ZPO_ERR UsedOwners(std::vector<std::uint16_t>* scratch, std::vector<std::uint16_t>** owners);
  // Writes the owners of `blocks` (ascending, each once) in runs of neighbours.
  [[nodiscard]] ZPO_ERR WriteOwnerRuns(const std::vector<std::uint16_t>& owners,
                                       const std::vector<std::uint16_t>& blocks);
  [[nodiscard]] ZPO_ERR ReclaimOrphans(std::vector<std::uint16_t>& owners);
  // Closes the holes among the used blocks (reclaiming blocks no range claims first, when the
  // open found some); owners holds at least the used blocks' owners, and `freed` the blocks (in
  // ascending order) the caller has just made holes of, which the file may still name.
  [[nodiscard]] ZPO_ERR Compact(std::vector<std::uint16_t>& owners, const std::vector<std::uint16_t>& freed);
  [[nodiscard]] ZPO_ERR CloseHoles(std::vector<std::uint16_t>& owners, const std::vector<std::uint16_t>& freed);
  // The steps of a compaction: the holes it closes (`freed`, or all of them), the block that
  // fills a hole (0: none), and a move made in memory or written at once.
  [[nodiscard]] ZPO_ERR FindHoles(std::vector<std::uint16_t>& owners, const std::vector<std::uint16_t>& freed,
                                  const std::vector<std::uint16_t>** holes);
  std::uint16_t BlockToFill(const std::vector<std::uint16_t>& owners, std::uint16_t to, std::uint32_t* top);
  std::uint16_t DeferMove(std::vector<std::uint16_t>& owners, std::uint16_t owner, const Entry& entry,
                          const Entry& moved, std::uint16_t to, std::uint16_t from, std::uint16_t keep, bool alone);
  [[nodiscard]] ZPO_ERR WriteMove(const std::vector<std::uint16_t>& owners, std::uint16_t owner, const Entry& entry,
                                  const Entry& moved, std::uint16_t to, std::uint16_t from);
  [[nodiscard]] ZPO_ERR CompactAll();
  // For each used block, the blocks of the same owner just below and above it (0: none), and a
  // count of the owners' highest blocks by position (a Fenwick tree), so that a compaction finds
  // the block to move into a hole from both ends of the blocks above it at once, and stops as soon
  // as either end finds it. Desktop files keep them from one compaction to the next while only
  // compactions change the owners; card files make them afresh from the owners each compaction reads.
  [[nodiscard]] ZPO_ERR LinkOwners(const std::vector<std::uint16_t>& owners, const std::vector<std::uint16_t>& holes);
  void MoveLink(std::uint16_t from, std::uint16_t to);
  // A run of one record's moves made at once (see the definition).
  [[nodiscard]] std::uint16_t MoveRun(std::vector<std::uint16_t>& owners, std::uint16_t owner, std::uint16_t placed,
                                      std::uint16_t hole, std::uint16_t keep);
  void CountHighest(std::uint16_t block, int change);
  // The owners with a block above `block`.
  std::uint32_t OwnersAbove(std::uint16_t block) const;
  std::vector<std::uint16_t> ownerBelow_;
  std::vector<std::uint16_t> ownerAbove_;
  std::vector<std::uint16_t> highestCount_;
  std::vector<std::uint8_t> highest_;  // by block: it is its owner's highest
  std::vector<std::uint16_t> highestScratch_;
  std::uint32_t ownersWithBlocks_ = 0;
  bool linked_ = false;
  // No used block is a hole but those the running compaction was handed: holes are then looked up
  // in that list instead of among all the used blocks.
  bool noHoles_ = false;
  std::vector<std::uint16_t> holeScratch_;
  std::vector<std::uint16_t> freedScratch_;

  // What a desktop file's compactions leave for later inside a statement (see the top). Moves keep
  // every record's blocks in their order, so the bytes of a record's nth block are those of its
  // nth block as the file laid them out: placing them needs only the owners as they were, and
  // the span of blocks whose owner changed since.
  bool DefersCompaction() const { return loaded_ && Mapped() && journal_ && journal_->InStatement(); }
  [[nodiscard]] ZPO_ERR NoteOwnerChange(std::uint16_t low, std::uint16_t high);
  // Copies the moved blocks' bytes to where the compactions put them; needed before any record's
  // bytes are read or written.
  [[nodiscard]] ZPO_ERR PlaceMovedBlocks();
  // PlaceMovedBlocks, then the owners, the entries, the header and the new length.
  [[nodiscard]] ZPO_ERR SettleCompaction();
  void DropDeferredCompaction();
  std::vector<std::uint16_t> placedOwners_;  // the owners the blocks' bytes are laid out by
  std::uint16_t movedLow_ = 0;               // the span of owners changed since: 0 when none
  std::uint16_t movedHigh_ = 0;
  std::uint16_t unwrittenLow_ = 0;           // the span of owners the file does not hold: 0 when none
  std::uint16_t unwrittenHigh_ = 0;
  std::vector<std::uint16_t> entriesToWrite_;
  bool compacted_ = false;
  std::vector<std::uint32_t> placeScratch_;
  std::vector<std::uint16_t> presentScratch_;
  std::vector<std::uint16_t> sourceScratch_;

  ZPO_KIND kind_;
  ZpoFileRef file_;
  std::unique_ptr<ZpoJournal> journal_;  // opened files; a file being created has none
  std::uint8_t header_[kHeaderSize] = {};
  bool loaded_ = false;               // desktop files: the tables below are in memory
  bool broken_ = false;               // a table or header write failed: the tables are not known
  bool reclaim_ = false;              // the open found used blocks that no record's range claims
  std::uint32_t firstFree_ = 1;       // no entry below this record number is free
  std::vector<Entry> entries_;        // entry i is record i + 1
  std::vector<std::uint16_t> owners_; // entry i is block i + 1
  // Desktop files: the file's bytes, mapped while it is open, and its length (the map may reach
  // past it, see zpoFileMap). Every write to the map goes through PutAt, after the journal holds
  // the old bytes it changes: a process killed anywhere leaves the journal ahead of the file.
  ZpoFileMap map_;
  std::uint64_t length_ = 0;
  bool Mapped() const { return map_.view != nullptr; }
  bool fileChanged_ = false;  // the running statement has written to the file
  bool timeMoved_ = false;    // and changed its length, which moved its last-write time
  // Mapped files: the checksum of every byte (ZpoJournal::WholeHash), which names the file in
  // each statement's journal. The first statement that changes the file takes it (one pass over
  // the file per open, none for an open that only reads); each statement's end brings it up to
  // date from the units it changed.
  bool hashed_ = false;
  std::uint64_t wholeHash_ = 0;
  // With hashed_: the UnitHash of every unit of the file as the running statement began (or as
  // the last one left it), so that a statement's old bytes are not summed again as the journal
  // keeps them; a statement's end sums the units it changed and puts them here. Not zeroed
  // first: every unit is summed into it.
  std::vector<std::uint64_t, ZpoUnzeroedAllocator<std::uint64_t>> unitHashes_;
  std::uint64_t startHash_ = 0;  // as the running statement began
  void UpdateWholeHash();
  // The blocks of the records with the widest ranges (desktop files). A record's list is
  // forgotten when its entry is written or an owner changes from or to it; the owner table is
  // changed in place only by a shrink (whose entry follows), orphan reclaiming (blocks outside
  // every range) and block moves (which forget the moved record).
  struct BlockCache {
    std::uint16_t record = 0;  // 0: the slot is empty
    std::vector<std::uint16_t> blocks;
  };
  // Checked builds keep even small records' lists, and compare every list they would have
  // answered with a fresh walk of the owners.
#ifdef NDEBUG
  static constexpr std::uint16_t kCachedSpan = 64;
#else
  static constexpr std::uint16_t kCachedSpan = 2;
#endif
  void ForgetBlocks(std::uint16_t record);
  void RememberBlocks(std::uint16_t record, const std::vector<std::uint16_t>& blocks);
  std::array<BlockCache, 4> blockCache_;
  std::size_t nextCacheSlot_ = 0;
  // Reused by every transfer so that reading a record allocates nothing.
  std::vector<std::uint16_t> blockScratch_;
  std::vector<std::uint16_t> ownerScratch_;
  std::vector<ZpoJournal::Range> pieceScratch_;  // the pieces of a write
};
