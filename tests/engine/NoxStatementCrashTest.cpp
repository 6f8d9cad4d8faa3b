// Every kind of statement stopped at each of its writes on a desktop file, in either byte order
// (see NoxStatementCrash.h).
#include "tests/engine/NoxStatementCrash.h"

namespace tv::test {
namespace {

class NoxStatementCrashTest : public StatementCrashFixture {};

// The journals as the builds before the present layout wrote them, made here byte for byte from
// the file before and after a statement; every number little-endian. "TVRJ": the header's and each
// record's checksum FNV-1a, the file named by a sum over its 64-byte units. "TVR2": the header's
// and each record's checksum two lanes of sixteen bytes a step over all their bytes (the record's
// seeded with its 12 head bytes), the file named by the sum the engine takes now.
void PutLE(FileBytes* bytes, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i) bytes->push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint64_t GetLE(const std::uint8_t* bytes, int size) {
  std::uint64_t value = 0;
  for (int i = 0; i < size; ++i) value |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
  return value;
}

std::uint32_t Fnv1a(const std::uint8_t* bytes, std::size_t length, std::uint32_t hash = 2166136261u) {
  for (std::size_t i = 0; i < length; ++i) hash = (hash ^ bytes[i]) * 16777619u;
  return hash;
}

std::uint64_t FnvWholeHash(const FileBytes& file) {
  std::uint64_t sum = 0;
  for (std::size_t at = 0; at < file.size(); at += 64) {
    std::uint8_t unit[64] = {};
    std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(at), std::min<std::size_t>(64, file.size() - at), unit);
    std::uint64_t hash = (at / 64 + 1) * 0x9E3779B97F4A7C15ull;
    for (int word = 0; word < 8; ++word) {
      hash = (hash ^ GetLE(unit + 8 * word, 8)) * 0xFF51AFD7ED558CCDull;
      hash ^= hash >> 32;
    }
    sum += hash;
  }
  return sum;
}

std::uint64_t Fold(std::uint64_t a, std::uint64_t b) {
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

std::uint64_t Lanes(const std::uint8_t* bytes, std::size_t length, std::uint64_t seed) {
  constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
  constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
  constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ull;
  constexpr std::uint64_t kKey[8] = {0x243F6A8885A308D3ull, 0x13198A2E03707344ull, 0xA4093822299F31D0ull,
                                     0x082EFA98EC4E6C89ull, 0x452821E638D01377ull, 0xBE5466CF34E90C6Cull,
                                     0xC0AC29B7C97C50DDull, 0x3F84D5B5B5470917ull};
  std::uint64_t a = seed ^ kKey[4];
  std::uint64_t b = (seed * kPrime1) ^ kKey[5];
  std::size_t at = 0;
  for (; at + 32 <= length; at += 32) {
    a += Fold(GetLE(bytes + at, 8) ^ kKey[0] ^ a, GetLE(bytes + at + 8, 8) ^ kKey[1]);
    b += Fold(GetLE(bytes + at + 16, 8) ^ kKey[2] ^ b, GetLE(bytes + at + 24, 8) ^ kKey[3]);
  }
  for (; at + 8 <= length; at += 8) a += Fold(GetLE(bytes + at, 8) ^ kKey[6] ^ a, kKey[7]);
  if (at < length) b += Fold(GetLE(bytes + at, static_cast<int>(length - at)) ^ kKey[6] ^ b, kKey[7]);
  return Fold(a ^ kPrime1, kPrime2) ^ Fold(b ^ length ^ kPrime3, kPrime1);
}

struct EarlierLayout {
  const char* magic;
  std::uint64_t (*wholeHash)(const FileBytes& file);
  std::uint32_t (*headerChecksum)(const std::uint8_t* header);
  std::uint32_t (*recordChecksum)(const std::uint8_t* head, const std::uint8_t* old, std::uint32_t length);
};

const EarlierLayout kEarlierLayouts[] = {
    {"TVRJ", FnvWholeHash, [](const std::uint8_t* header) { return Fnv1a(header, 40); },
     [](const std::uint8_t* head, const std::uint8_t* old, std::uint32_t length) {
       return Fnv1a(old, length, Fnv1a(head, 12));
     }},
    {"TVR2", [](const FileBytes& file) { return ZpoJournal::WholeHash(file.data(), file.size()); },
     [](const std::uint8_t* header) { return static_cast<std::uint32_t>(Lanes(header, 40, 0)); },
     [](const std::uint8_t* head, const std::uint8_t* old, std::uint32_t length) {
       return static_cast<std::uint32_t>(Lanes(old, length, Lanes(head, 12, 0)));
     }},
};

void PutEarlierRecord(const EarlierLayout& layout, FileBytes* journal, std::uint32_t number, std::uint32_t offset,
                      const std::uint8_t* old, std::uint32_t length) {
  const std::size_t head = journal->size();
  PutLE(journal, number, 4);
  PutLE(journal, offset, 4);
  PutLE(journal, length, 4);
  PutLE(journal, layout.recordChecksum(journal->data() + head, old, length), 4);
  journal->insert(journal->end(), old, old + length);
}

FileBytes EarlierJournal(const EarlierLayout& layout, const FileBytes& before, const FileBytes& after,
                         std::uint64_t volume, std::uint64_t index) {
  constexpr std::uint32_t kNumber = 0x5EED0001;
  FileBytes journal(layout.magic, layout.magic + 4);
  PutLE(&journal, kNumber, 4);
  PutLE(&journal, before.size(), 4);
  PutLE(&journal, 0xFFFFFFFFu, 4);  // the checksum covers every byte
  PutLE(&journal, layout.wholeHash(before), 8);
  PutLE(&journal, volume, 8);
  PutLE(&journal, index, 8);
  PutLE(&journal, layout.headerChecksum(journal.data()), 4);
  // Each run of 64-byte units the statement changed, below the file's length before it.
  const auto changed = [&](std::size_t unit) {
    for (std::size_t at = unit * 64; at < std::min(before.size(), unit * 64 + 64); ++at) {
      if (at >= after.size() || before[at] != after[at]) return true;
    }
    return false;
  };
  const std::size_t units = (before.size() + 63) / 64;
  for (std::size_t unit = 0; unit < units; ++unit) {
    if (!changed(unit)) continue;
    std::size_t end = unit + 1;
    while (end < units && changed(end)) ++end;
    const std::size_t to = std::min(before.size(), end * 64);
    PutEarlierRecord(layout, &journal, kNumber, static_cast<std::uint32_t>(unit * 64), before.data() + unit * 64,
                     static_cast<std::uint32_t>(to - unit * 64));
    unit = end;
  }
  // An earlier statement's record left behind them, which must not be laid over the file.
  const FileBytes stale(64, 0xEE);
  PutEarlierRecord(layout, &journal, kNumber - 1, 0, stale.data(), 64);
  return journal;
}

TEST_P(NoxStatementCrashTest, WhereverItStopsTheNextOpenFindsTheDatabaseAsBefore) { StopAtEveryWrite(); }

TEST_P(NoxStatementCrashTest, FailedAtAnyWriteItIsUndoneAndTheOpenDatabaseTakesTheNextStatement) { FailAtEveryWrite(); }

TEST_P(NoxStatementCrashTest, AFileBesideADamagedJournalIsNeverReadAsWhole) { DamagedJournalIsNeverReadAsWhole(); }

// A statement stopped after its journal was written leaves the journal beside the name; the file
// is then replaced whole, by the engine's calls (a sync's replacement, an import's move with the
// live file set aside) or behind the engine's back (another program renames a file over it, or
// copies one over it in place). The engine's calls take the journal along with its file: the
// next open finds the new file's bytes untouched and no journal, and a file set aside is undone
// when it opens. Behind the engine's back, nothing tells the new file from the one stopped in
// the statement with its journal damaged: the open is refused naming both and leaves them as they
// are, and once the journal is gone the new file opens untouched.
TEST_P(NoxStatementCrashTest, AJournalLeftBesideTheNameNeverTouchesAFileThatReplacedItsOwn) {
  // Another database of the same kind, laid out for other capacities.
  FileBytes other;
  {
    const std::string path = dir_.file("Another.wde");
    NOX_DB db{};
    BindNoxHandle(&db, &env_, path, kind_, handheld_);
    const NOX_DBSIZES sizes{200, 600, 64};
    ASSERT_EQ(NoxCreateDatabase(&db, &sizes), NOX_OK) << db.errorText;
    ASSERT_EQ(NoxUseDatabase(&db, false), NOX_OK) << db.errorText;
    ASSERT_EQ(Exec(&db, "create table Food (ID uint16 not null, Name char(20), primary key(ID))"), NOX_OK);
    ASSERT_EQ(Exec(&db, "insert into Food values (1, 'another')"), NOX_OK) << db.errorText;
    ASSERT_EQ(NoxCloseDatabase(&db), NOX_OK) << db.errorText;
    other = ReadFileBytes(path);
  }
  unsigned writes = 0;
  const std::string journal = ZpoJournal::PathOf(path_.c_str());
  const std::string aside = path_ + ".before";
  const std::string incoming = dir_.file("Incoming.wde");
  const struct {
    const char* route;
    bool behindTheBack;
    std::function<bool()> replace;
  } routes[] = {
      {"sync replacement", false,
       [&] {
         WriteFileBytes(incoming, other);
         return NoxReplaceDatabaseFile(incoming.c_str(), path_.c_str());
       }},
      {"import move", false,
       [&] {
         WriteFileBytes(incoming, other);
         return NoxReplaceDatabaseFile(path_.c_str(), aside.c_str()) &&
                NoxReplaceDatabaseFile(incoming.c_str(), path_.c_str());
       }},
      {"another program renames over", true,
       [&] {
         WriteFileBytes(incoming, other);
         return MoveFileExA(incoming.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
       }},
      {"another program copies over in place", true,
       [&] {
         WriteFileBytes(path_, other);
         return true;
       }},
  };
  for (const auto& r : routes) {
    SCOPED_TRACE(r.route);
    // Stopped at its third write, the statement has written its journal (its records, then its
    // magic) and nothing else.
    EXPECT_NE(RunStopped(3, &writes), NOX_OK);
    ASSERT_TRUE(FileExists(journal));
    ASSERT_TRUE(r.replace());
    ASSERT_EQ(FileExists(journal), r.behindTheBack);
    if (r.behindTheBack) {
      const FileBytes left = ReadFileBytes(journal);
      NOX_DB db = Handle();
      EXPECT_EQ(NoxUseDatabase(&db, false), NOX_ERR_OPEN_DB) << "the open was not refused";
      EXPECT_NE(std::string(db.errorText).find(path_ + " "), std::string::npos) << db.errorText;
      EXPECT_NE(std::string(db.errorText).find(journal), std::string::npos) << db.errorText;
      EXPECT_EQ(ReadFileBytes(journal) == left, true) << "the refused open changed the journal";
      EXPECT_EQ(ReadFileBytes(path_) == other, true) << "the refused open changed the new file";
      ASSERT_TRUE(std::filesystem::remove(journal));
    }
    Reopen("after the replacement");
    EXPECT_EQ(ReadFileBytes(path_) == other, true) << "the new file was changed";
    EXPECT_FALSE(FileExists(journal));
    if (FileExists(aside)) {
      EXPECT_TRUE(FileExists(ZpoJournal::PathOf(aside.c_str())));
      NOX_DB db{};
      BindNoxHandle(&db, &env_, aside, kind_, handheld_);
      ASSERT_EQ(NoxUseDatabase(&db, false), NOX_OK) << db.errorText;
      ASSERT_EQ(NoxCloseDatabase(&db), NOX_OK) << db.errorText;
      EXPECT_EQ(ReadFileBytes(aside) == before_, true) << "the file set aside was not undone";
      EXPECT_TRUE(NoxDeleteDatabaseFile(aside.c_str()));
      EXPECT_FALSE(FileExists(ZpoJournal::PathOf(aside.c_str())));
    }
  }
}

// A process of an earlier build killed in a statement left its journal in that build's layout:
// the next open writes it back as that build's own open would.
TEST_P(NoxStatementCrashTest, AJournalInAnEarlierLayoutIsStillWrittenBack) {
  for (const EarlierLayout& layout : kEarlierLayouts) {
    SCOPED_TRACE(layout.magic);
    unsigned writes = 0;
    ASSERT_EQ(RunStopped(0, &writes), NOX_OK);
    const FileBytes after = ReadFileBytes(path_);
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    ZpoFileRef file{};
    ASSERT_EQ(zpoFileOpen(ZPO_KIND_DESKTOP, 0, path_.c_str(), &file), ZPO_ERR_NONE);
    EXPECT_EQ(zpoFileIdentity(ZPO_KIND_DESKTOP, file, &volume, &index), ZPO_ERR_NONE);
    ASSERT_EQ(zpoFileClose(ZPO_KIND_DESKTOP, file), ZPO_ERR_NONE);
    const std::string journal = ZpoJournal::PathOf(path_.c_str());
    WriteFileBytes(journal, EarlierJournal(layout, before_, after, volume, index));
    Reopen("with the earlier journal beside it");
    EXPECT_EQ(ReadFileBytes(path_) == before_, true) << "the file is not as before the statement";
    EXPECT_FALSE(FileExists(journal));
  }
}

// Statements before it on the same open file, of other kinds (one refused and undone): the
// statement's journal, stopped at its last write that leaves one with every record, holds what
// the statement run first on a fresh open of the same bytes writes, but for the numbers that tell
// one opening's statements from another's and the checksums over them (the file's checksum
// carried from statement to statement names the file as a whole new sum of its bytes does), and
// leads the file back; run to its end the statement leaves the same bytes on both.
TEST_P(NoxStatementCrashTest, AfterOtherStatementsOnTheOpenFileItsJournalIsAFreshOpensAndLeadsBack) {
  ScopedClock clock(2026, 5, 4, 9);  // the statements' stamps come out the same on every run
  const std::string journal = ZpoJournal::PathOf(path_.c_str());
  const std::vector<std::function<NOX_ERR(NOX_DB*)>> before = {
      [](NOX_DB* db) { return Exec(db, "insert into Food values (70, 'p', '" + std::string(300, 'p') + "')"); },
      [](NOX_DB* db) { return Exec(db, "update Food set Note = 'x' where ID = 14"); },
      [](NOX_DB* db) { return NoxHotSyncClearRec(db, false); },
      [](NOX_DB* db) { return DeleteWhere(db, "Food", "ID = 16"); },
      [](NOX_DB* db) { return Exec(db, "insert into Meal values (9, 'pm')"); },
  };
  // The statement's file before it, and what it leaves: the journal with the numbers and the
  // checksums over them zeroed (the header's and each record of the header's statement), and the
  // file when it runs to its end (stop 0).
  struct Left {
    NOX_ERR result = NOX_OK;
    unsigned writes = 0;
    FileBytes start;
    FileBytes journal;
    FileBytes file;
  };
  const auto run = [&](bool carried, const FileBytes& start, unsigned stop) {
    Left left;
    WriteFileBytes(path_, carried ? before_ : start);
    NOX_DB db = Handle();
    if (NoxUseDatabase(&db, false) != NOX_OK) {
      ADD_FAILURE() << "the file does not open: " << db.errorText;
      return left;
    }
    if (carried) {
      for (const auto& statement : before) EXPECT_EQ(statement(&db), NOX_OK) << db.errorText;
      EXPECT_NE(Exec(&db, "insert into Food values (2, 'again', 'n')"), NOX_OK);
    }
    left.start = ReadFileBytes(path_);
    win::ArmFileFault(true, stop, stop == 0 ? win::FileFault::kFail : win::FileFault::kStop);
    left.result = statement_.run(&db);
    left.writes = win::FileFaultCount();
    if (stop != 0 && FileExists(journal)) {
      FileBytes held = ReadFileBytes(journal);
      if (held.size() >= ZpoJournal::kHeaderSize && held[0] != 0) {
        const std::uint32_t number = static_cast<std::uint32_t>(GetLE(held.data() + 4, 4));
        std::size_t at = ZpoJournal::kHeaderSize;
        while (held.size() - at >= ZpoJournal::kRecordHead) {
          const auto word = static_cast<std::uint32_t>(GetLE(held.data() + at, 4));
          const auto size = static_cast<std::size_t>(GetLE(held.data() + at + 8, 4));
          if ((word != number && word != ~number) || size > held.size() - at - ZpoJournal::kRecordHead) break;
          std::fill_n(held.begin() + static_cast<std::ptrdiff_t>(at), 4, 0);
          std::fill_n(held.begin() + static_cast<std::ptrdiff_t>(at + 12), 4, 0);
          at += ZpoJournal::kRecordHead + size;
        }
        held.resize(at);  // past them: an earlier statement's records, or the file's spare room
        std::fill_n(held.begin() + 4, 4, 0);
        std::fill_n(held.begin() + 40, 4, 0);
        left.journal = held;
      }
    }
    (void)NoxCloseDatabase(&db);  // once stopped, its writes are lost too
    win::DisarmFileFault();
    left.file = ReadFileBytes(path_);
    return left;
  };
  const Left whole = run(true, {}, 0);
  ASSERT_EQ(whole.result, NOX_OK) << statement_.name;
  ASSERT_NE(whole.file, whole.start);
  const Left fresh = run(false, whole.start, 0);
  ASSERT_EQ(fresh.result, NOX_OK);
  EXPECT_EQ(fresh.file == whole.file, true) << "the statement left other bytes after a fresh open";
  EXPECT_EQ(fresh.writes, whole.writes);
  bool compared = false;
  for (unsigned stop = whole.writes; stop > 0 && !compared; --stop) {
    SCOPED_TRACE("stopped at write " + std::to_string(stop) + " of " + std::to_string(whole.writes));
    const Left carried = run(true, {}, stop);
    Reopen("after the stop on the file the other statements changed");
    EXPECT_EQ(ReadFileBytes(path_) == whole.start, true) << "the file was not led back";
    const Left first = run(false, whole.start, stop);
    Reopen("after the stop on a fresh open");
    EXPECT_EQ(carried.journal == first.journal, true) << "the journals differ";
    compared = !carried.journal.empty();
    if (HasFailure()) return;
  }
  EXPECT_TRUE(compared) << "no stop left a journal with its header";
}

INSTANTIATE_TEST_SUITE_P(EveryStatement, NoxStatementCrashTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Range<std::size_t>(0, Statements().size())),
                         StatementCrashName);

}  // namespace
}  // namespace tv::test
