// The rollback journal of a database file. Before a statement first changes or cuts off a stretch
// of the file, the stretch's old bytes go into a side file beside it ("<name>-journal"); at the
// statement's end the side file's header is cleared. An open that finds a journal whose header
// holds writes the old bytes back, cuts the file to its length before the statement and clears
// the journal, so that a process killed anywhere in a statement leaves the database as it was
// before the statement or as the statement left it. The side file is no part of the database
// format and no other reader looks at it.
//
// Nothing is synced: a killed process's writes are in the page cache, and each database write is
// preceded by the journal write that keeps its old bytes, so the order survives a kill as it is
// made. A desktop journal is written through a shared map of the side file, as the database is
// (a write to either map is in the page cache once it is made), so that its writes cost no system
// call. Every transfer goes through the storage layer's file primitives, so the file fault switch
// cuts the journal's writes as it cuts the database's.
//
// The journal names the file it belongs to by a checksum of its bytes as the statement began: of
// every byte for a file the container maps (a sum over 64-byte units, taken by the first
// statement that changes the file and brought up to date by each statement from the units it
// changed), else of its first bytes (the header and the tables, up to 64 KiB). The checksum is
// taken after the journal's old bytes are laid over the file's, so the file the statement was
// stopped in passes it wherever it lies now: copied, moved or restored together with its journal
// (which takes its name from the file's), it is written back as in place. A journal whose
// statement does not lead back to the file beside it, damaged or written for a file that another
// one replaced behind the engine's back, is kept and the file is not opened: nothing tells
// which half of a statement the file holds. The header also holds the identity of the database
// file (desktop files: its volume and index), which only tells the two apart in the message.
// What no journal can refuse is a file put in the place of the stopped one that differs from the
// file the statement began with only where the journal keeps old bytes, or past the length the
// statement began with: laid over it the old bytes give the checksum too, and it is written back.
// The journal holds no sign of the bytes the statement wrote, so such a file is one the statement
// may have left; a later copy of the same database put beside the journal of a stopped purge or
// alter, which keep the old bytes of nearly the whole file, is such a file.
//
// A statement that fails in this process is undone at once by the container, from the records
// the journal keeps until the statement ends (in the side file's map while it has one, else in
// memory).
//
// Layout, every number little-endian at its offset:
//   header (44 bytes): "TVR3", the statement's number (4), the database file's length before the
//     statement (4), the count of first bytes the file's checksum covers (4, all ones: every
//     byte), that checksum (8), the file's volume (8) and index (8) (zeros on the card), a
//     checksum of the 40 bytes before it (4); all zeros once the statement ended.
//   records from offset 44, one after another: the statement's number (4), the file offset (4, a
//     multiple of 64), the length (4), a checksum of these 12 bytes and the old bytes (4: the
//     12 bytes summed over the sum of the old bytes' UnitHash, the unit the file's checksum
//     takes), then the old bytes.
// The records are read up to the first that does not carry the header's number, does not fit in
// the journal, does not start on a unit or fails its checksum: a record cut short was never
// followed by the database write it guards, and records beyond it are an earlier statement's.
// Each write to the journal puts its first word (the magic, or the number of its first record)
// last and alone, so that a stop inside a write leaves the records before it and nothing of it,
// and a header with its magic that does not pass its checksum is damage.
// Every checksum reads sixteen bytes a step in two independent lanes, one full product a step
// (UnitHash, and the same over any length). An open also writes back a journal whose magic is
// "TVR2" or "TVRJ": the same fields under other checksums. The byte tables and the invariants
// J1 to J6 the code keeps are in docs/file-format.md.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/Bytes.h"
#include "engine/storage/ZpoFile.h"

// Grows a vector of bytes without zeroing them first: the journal writes every byte it adds
// (old bytes of the file, tens of KB a statement) straight after.
template <class T>
struct ZpoUnzeroedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = ZpoUnzeroedAllocator<U>;
  };
  template <class U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <class U, class... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};

class ZpoJournal {
 public:
  // Old bytes are kept in aligned units of this many bytes of the database file.
  static constexpr std::uint32_t kUnit = 64;
  static constexpr std::uint32_t kHeaderSize = 44;
  static constexpr std::uint32_t kRecordHead = 16;
  // The most of the file's first bytes the identity checksum covers.
  static constexpr std::uint32_t kIdentityLimit = 64u << 10;

  // The checksum of a whole file: the sum of its units' checksums, each unit zero-padded.
  static std::uint64_t UnitHash(std::uint64_t unit, const std::uint8_t* bytes, std::uint32_t length);
  static std::uint64_t WholeHash(const std::uint8_t* bytes, std::uint64_t length);
  // The sum of UnitHash over the units from `firstUnit` that `length` bytes fill; `each` (when
  // given) takes every unit's UnitHash in turn.
  static std::uint64_t UnitsHash(std::uint64_t firstUnit, const std::uint8_t* bytes, std::uint64_t length,
                                 std::uint64_t* each = nullptr);
  // The sum of UnitHash over the `count` units listed in `units`, each a whole unit of the file
  // whose bytes start at `file`; hashes[unit] (when given) takes each one's UnitHash.
  static std::uint64_t ListedUnitsHash(const std::uint8_t* file, const std::uint64_t* units, std::size_t count,
                                       std::uint64_t* hashes = nullptr);
  static constexpr std::uint32_t kHashUnit = 64;
  static_assert(kHashUnit == kUnit, "a kept run's units are the units the file's checksum sums");

  // Reads `length` bytes of the database file at `offset` as it is now.
  using Reader = std::function<ZPO_ERR(std::uint64_t offset, void* buffer, std::uint32_t length)>;

  // `database` is the open database file; its first `identityLength` bytes (at most
  // kIdentityLimit) name it, with its volume and index, in every statement's header.
  [[nodiscard]] static ZPO_ERR Make(ZPO_KIND kind, std::uint16_t volume, const char* databasePath, ZpoFileRef database,
                                    std::uint32_t identityLength, std::unique_ptr<ZpoJournal>* made);
  // Closes the side file and deletes it unless it holds a statement that did not end.
  ~ZpoJournal();
  ZpoJournal(const ZpoJournal&) = delete;
  ZpoJournal& operator=(const ZpoJournal&) = delete;

  static std::string PathOf(const char* databasePath);
  // Whether a journal's bytes hold a statement that did not end, or a header too damaged to tell.
  static bool HoldsStatement(const std::vector<std::uint8_t>& journal);
  // Puts back into `database` (open for writing) the old bytes of a statement that did not end,
  // cuts it to its length before that statement, and deletes the journal; only the delete when
  // there is no statement in it. A journal that is there but cannot be read fails. One whose
  // statement does not lead back to the file (damaged, or written for another file) is kept,
  // the file is left as it is, and the answer is ZPO_ERR_FAILED with *refusal (when given)
  // naming both.
  [[nodiscard]] static ZPO_ERR Recover(ZPO_KIND kind, std::uint16_t volume, const char* databasePath,
                                       ZpoFileRef database, std::string* refusal);
  // Deletes a journal left beside a database name that is about to name another file, or none.
  [[nodiscard]] static ZPO_ERR Discard(ZPO_KIND kind, std::uint16_t volume, const char* databasePath);
  // After the desktop database file `from` took the name `to`: a journal beside `from` follows
  // its file, and one beside `to`, of the file replaced, goes.
  [[nodiscard]] static ZPO_ERR Follow(ZPO_KIND kind, const char* from, const char* to);

  // Statements nest; only the outermost one's end clears the journal. `fileLength` is the
  // database's length when the outermost one begins.
  void Begin(std::uint64_t fileLength);
  // Names the file by the checksum of all its bytes (WholeHash) as the running statement began,
  // in place of its first bytes; given before the statement's first Keep, or not at all.
  void Identify(std::uint64_t wholeHash);
  bool Identified() const { return identified_; }
  // For a file named by all its bytes: the sum of UnitHash over the old bytes of every unit the
  // running statement keeps, taken as Keep copies them (from the units' known checksums when Keep
  // is given them), so that the statement's end needs only the units' new bytes.
  std::uint64_t KeptHash() const { return keptHash_; }
  // Whether the running statement keeps the old bytes of the unit of kUnit bytes.
  bool Kept(std::uint64_t unit) const { return unit / 64 < kept_.size() && ((kept_[unit / 64] >> (unit % 64)) & 1u); }
  bool InStatement() const { return depth_ > 0; }
  bool Outermost() const { return depth_ == 1; }
  // Gathers the old bytes of [offset, offset + length) that lie below the statement's starting
  // length and are not kept yet; they reach the side file with the next Flush. The statement's
  // first call also takes the file's identity checksum, so it must come before any change.
  // `unitHashes` (when given) holds the UnitHash of every unit below the statement's starting
  // length as the statement began, so that the old bytes are copied but not summed again.
  using Range = ZpoFileSpan;
  [[nodiscard]] ZPO_ERR Keep(const Range* ranges, std::size_t count, const Reader& read,
                             const std::uint64_t* unitHashes = nullptr);
  [[nodiscard]] ZPO_ERR Keep(std::uint64_t offset, std::uint64_t length, const Reader& read) {
    const Range range{offset, length};
    return Keep(&range, 1, read);
  }
  // The same for a file whose first `length` bytes lie at `view`, read from there without a call
  // per run.
  [[nodiscard]] ZPO_ERR KeepMapped(const Range* ranges, std::size_t count, const std::uint8_t* view,
                                   std::uint64_t length, const std::uint64_t* unitHashes = nullptr);
  // Writes what Keep gathered. Every database write or length change waits for it; a length
  // change with nothing to keep (a file growing) still needs the header, which holds the length
  // to go back to: `always` writes it.
  [[nodiscard]] ZPO_ERR Flush(bool always = false);
  // Ends a statement; the outermost end clears the header when the statement wrote any. When
  // that fails the outermost statement is still running, to be undone (EachKept, EndUndone).
  [[nodiscard]] ZPO_ERR End();
  // The outermost statement's old bytes, gathered and written alike, oldest first, and its
  // starting length: what writes the statement back in this process.
  using OldBytes = std::function<ZPO_ERR(std::uint64_t offset, const std::uint8_t* bytes, std::uint32_t length)>;
  [[nodiscard]] ZPO_ERR EachKept(const OldBytes& apply) const;
  // The same without a call through a std::function per record, for the statement's own loops.
  template <class Apply>
  [[nodiscard]] ZPO_ERR EachRecord(const Apply& apply) const {
    const std::uint8_t* records = RecordBytes();
    const std::size_t end = RecordsEnd();
    std::size_t at = kHeaderSize;
    while (at < end) {
      const std::uint8_t* head = records + at;
      const std::uint32_t size = base::bytes::GetU32LE(head + 8);
      if (ZPO_ERR err = apply(base::bytes::GetU32LE(head + 4), head + kRecordHead, size)) return err;
      at += kRecordHead + size;
    }
    return ZPO_ERR_NONE;
  }
  std::uint64_t StartLength() const { return startLength_; }
  // Ends the outermost statement once its old bytes are back in the database: clears the
  // header and deletes the side file. On failure the statement stays for the next open to undo.
  [[nodiscard]] ZPO_ERR EndUndone();
  // Leaves the outermost statement for the next open to undo; nothing may follow it.
  void Hold();

 private:
  ZpoJournal(ZPO_KIND kind, std::uint16_t volume, const char* databasePath);
  [[nodiscard]] ZPO_ERR OpenFile();
  void Reset();
  [[nodiscard]] ZPO_ERR WriteAt(std::uint32_t offset, const void* bytes, std::uint32_t length);
  [[nodiscard]] ZPO_ERR ClearHeader();
  // Makes the side file reach `end` bytes and its map cover them; a map that cannot be had sets
  // unmappable_ and leaves the one there was.
  [[nodiscard]] ZPO_ERR Reach(std::uint64_t end);
  // The statement's records (with the header's room before them) and where they end.
  const std::uint8_t* RecordBytes() const { return direct_ ? map_.view : records_.data(); }
  std::uint8_t* RecordBytes() { return direct_ ? map_.view : records_.data(); }
  std::size_t RecordsEnd() const { return direct_ ? directEnd_ : records_.size(); }
  // Lengthens or shortens the records to `end`.
  [[nodiscard]] ZPO_ERR SetRecordsEnd(std::size_t end);
  // Takes a statement's records from the side file's map into records_ for the rest of it.
  [[nodiscard]] ZPO_ERR LeaveMap();
  template <class Read>
  [[nodiscard]] ZPO_ERR KeepWith(const Range* ranges, std::size_t count, const Read& read,
                                 const std::uint64_t* unitHashes);
  // The first unit from `unit` (below `stop`, else `stop`) whose kept mark is `kept`.
  std::uint64_t NextUnit(std::uint64_t unit, std::uint64_t stop, bool kept) const;
  // Marks the units [from, to) kept.
  void MarkKept(std::uint64_t from, std::uint64_t to);

  ZPO_KIND kind_;
  std::uint16_t volume_;
  std::string path_;
  ZpoFileRef file_{};
  bool open_ = false;
  // Desktop journals: the side file mapped (see WriteAt), its length, and whether a map failed.
  ZpoFileMap map_;
  std::uint64_t fileLength_ = 0;
  bool unmappable_ = false;
  int depth_ = 0;
  std::uint32_t number_;           // the running statement's number
  std::uint64_t startLength_ = 0;  // the database's length when the statement began
  std::uint64_t fileVolume_ = 0;   // the database file's identity
  std::uint64_t fileIndex_ = 0;
  std::uint32_t identityLength_ = 0;
  bool identified_ = false;        // the statement's identity checksum is taken
  bool identityWhole_ = false;     // ... and covers every byte
  std::uint64_t identity_ = 0;
  std::uint64_t keptHash_ = 0;     // see KeptHash
  bool written_ = false;           // the statement's header is in the side file
  bool held_ = false;              // a statement was left for the next open to undo
  std::vector<std::uint64_t> kept_;  // a bit per unit below startLength_
  std::size_t keptFrom_ = SIZE_MAX;  // the words of kept_ the statement marked: [keptFrom_, keptTo_)
  std::size_t keptTo_ = 0;
  // The header's room and then every record of the statement, kept until its end so that a
  // failed statement can be written back; the side file holds the first `flushed_` bytes.
  std::vector<std::uint8_t, ZpoUnzeroedAllocator<std::uint8_t>> records_ =
      std::vector<std::uint8_t, ZpoUnzeroedAllocator<std::uint8_t>>(kHeaderSize);
  std::size_t flushed_ = 0;
  // Mapped desktop journals: the statement's records are written straight into the side file's
  // map, past the ones flushed (the first of them with its number's complement until Flush), and
  // read from there until its end, rather than gathered in records_ and copied into the map at
  // each Flush, which writes only the header and the first word. Set for a whole statement;
  // `directEnd_` is where its records end.
  bool direct_ = false;
  std::size_t directEnd_ = kHeaderSize;
};
