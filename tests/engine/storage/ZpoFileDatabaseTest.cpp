// Database-level operations on desktop files: queried records, exclusive opens, deletion, the
// record-by-record copy and the modification time a statement leaves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/storage/ZpoContext.h"
#include "engine/storage/ZpoFile.h"
#include "platform/win/WinFile.h"
#include "tests/engine/storage/ZpoTestFiles.h"
#include "tests/support/TempDir.h"

namespace {

using tv::test::ContainerImage;
using tv::test::kCreator;
using tv::test::kPath;
using tv::test::kType;
using tv::test::ReadFileBytes;

using ZpoFileDatabaseTest = tv::test::ZpoFileTest;

TEST_F(ZpoFileDatabaseTest, QueriedCopiesReachTheFileOnlyWhenWrittenBack) {
  ZPO_DBREF ref = CreateAndOpen(nullptr);
  const std::uint16_t record = NewWith(ref, "stored");
  ASSERT_EQ(ctx.zpoSetRecordAttr(ref, record, 0), ZPO_ERR_NONE);

  std::uint16_t size = 0;
  std::uint8_t* bytes = nullptr;
  ASSERT_EQ(ctx.zpoQueryRecord(ref, record, &size, &bytes), ZPO_ERR_NONE);
  ASSERT_EQ(size, 6);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), size), "stored");
  ASSERT_EQ(ctx.zpoWriteQueried(ref, record, "S", 0, 1), ZPO_ERR_NONE);
  EXPECT_EQ(ctx.zpoWriteQueried(ref, record, "xx", 5, 2), ZPO_ERR_PARAM_RANGE);
  char read[6] = {};
  ASSERT_EQ(ctx.zpoReadQueried(ref, record, read, 0, 6), ZPO_ERR_NONE);
  EXPECT_EQ(std::string(read, 6), "Stored");
  EXPECT_EQ(ReadAll(ref, record), "stored");
  ASSERT_EQ(ctx.zpoReleaseRecord(ref, record, false), ZPO_ERR_NONE);
  EXPECT_EQ(ReadAll(ref, record), "stored");
  EXPECT_EQ(ctx.zpoReleaseRecord(ref, record, false), ZPO_ERR_NOT_FOUND);
  EXPECT_EQ(ctx.zpoReadQueried(ref, record, read, 0, 1), ZPO_ERR_NOT_FOUND);

  // 32 places per open database; the 33rd query is refused (and its buffer freed, which the
  // leak checker sees). A release gives back one place, which the next query takes.
  for (int i = 0; i < ZPO_QUERY_PLACES; ++i) ASSERT_EQ(ctx.zpoQueryRecord(ref, record, &size, &bytes), 0);
  ASSERT_EQ(ctx.zpoWriteQueried(ref, record, "T", 0, 1), ZPO_ERR_NONE);  // the first place
  EXPECT_EQ(ctx.zpoQueryRecord(ref, record, &size, &bytes), ZPO_ERR_NO_MEMORY);
  ASSERT_EQ(ctx.zpoReleaseRecord(ref, record, true), ZPO_ERR_NONE);
  EXPECT_EQ(ReadAll(ref, record), "Ttored");
  std::uint16_t attr = 0;
  ASSERT_EQ(ctx.zpoGetRecordAttr(ref, record, &attr), ZPO_ERR_NONE);
  EXPECT_EQ(attr, ZPO_ATTR_MODIFIED);
  EXPECT_EQ(ctx.zpoQueryRecord(ref, record, &size, &bytes), ZPO_ERR_NONE);
  EXPECT_EQ(ctx.zpoQueryRecord(ref, 2, &size, &bytes), ZPO_ERR_NOT_FOUND);
  // Closing with places still taken gives their buffers back with the slot.
  ASSERT_EQ(ctx.zpoCloseDatabase(ref), ZPO_ERR_NONE);
}

TEST_F(ZpoFileDatabaseTest, AHeldFileCannotBeOpenedAgainHereOrElsewhere) {
  ZPO_DBREF ref = CreateAndOpen(nullptr);
  std::uint16_t count = 0;
  ZPO_DBREF second = 0;
  EXPECT_EQ(ctx.zpoOpenDatabase(ZPO_KIND_DESKTOP, kCreator, kType, kPath, 0, &count, &second), ZPO_ERR_FAILED);

  auto openInChild = [&] {
    const pid_t pid = fork();
    if (pid == 0) {
      CZpoContext child;
      if (child.zpoInitialize() != ZPO_ERR_NONE) _exit(100);
      std::uint16_t childCount = 0;
      ZPO_DBREF childRef = 0;
      _exit(child.zpoOpenDatabase(ZPO_KIND_DESKTOP, 0, 0, kPath, 0, &childCount, &childRef));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(openInChild(), ZPO_ERR_FAILED);
  ASSERT_EQ(ctx.zpoCloseDatabase(ref), ZPO_ERR_NONE);
  EXPECT_EQ(openInChild(), ZPO_ERR_NONE);
}

TEST_F(ZpoFileDatabaseTest, InfoCountAndDeletion) {
  const ZPO_DBSIZES sizes{10, 20, 32};
  ZPO_DBREF ref = CreateAndOpen(&sizes);
  NewWith(ref, "one");
  NewWith(ref, "two");
  ZPO_DBSIZES info{};
  ASSERT_EQ(ctx.zpoGetDatabaseInfo(ref, &info), ZPO_ERR_NONE);
  EXPECT_EQ(info.recordCapacity, 10);
  EXPECT_EQ(info.blockCapacity, 20);
  EXPECT_EQ(info.blockSize, 32);
  EXPECT_EQ(ctx.zpoGetDatabaseInfo(0, &info), ZPO_ERR_PARAM_RANGE);
  EXPECT_EQ(ctx.zpoGetDatabaseInfo(ref + 1, &info), ZPO_ERR_FAILED);
  std::uint16_t count = 0;
  ASSERT_EQ(ctx.zpoGetRecordCount(ref, &count), ZPO_ERR_NONE);
  EXPECT_EQ(count, 2);
  ASSERT_EQ(ctx.zpoCloseDatabase(ref), ZPO_ERR_NONE);
  ASSERT_EQ(ctx.zpoOpenDatabase(ZPO_KIND_DESKTOP, 0, 0, kPath, 0, &count, &ref), ZPO_ERR_NONE);
  EXPECT_EQ(count, 2);
  ASSERT_EQ(ctx.zpoCloseDatabase(ref), ZPO_ERR_NONE);

  ASSERT_EQ(ctx.zpoDeleteDatabase(ZPO_KIND_DESKTOP, 0, 0, kPath, 0), ZPO_ERR_NONE);
  EXPECT_TRUE(ReadFileBytes(DiskPath()).empty());

  // A failed Windows call leaves the system's sentence in the program-wide buffer.
  EXPECT_EQ(ctx.zpoOpenDatabase(ZPO_KIND_DESKTOP, 0, 0, kPath, 0, &count, &ref), ZPO_ERR_FAILED);
  char expected[512] = {};
  ASSERT_GT(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_FILE_NOT_FOUND,
                           0x0400, expected, sizeof expected, nullptr),
            0u);
  EXPECT_STREQ(zpoLastErrorText(), expected);
  EXPECT_EQ(ctx.zpoDeleteDatabase(ZPO_KIND_DESKTOP, 0, 0, kPath, 0), ZPO_ERR_NONE);  // not there: still 0
}

class ZpoCopyTest : public tv::test::ZpoFileTest {
 protected:
  // Records 1, 2 and 5 live (5 with handheld attribute bits), 3 free, 4 a deletion marker.
  void MakeSource() {
    ZPO_DBREF ref = CreateAndOpen(nullptr);
    NewWith(ref, "first");
    NewWith(ref, std::string(300, 's'));
    const std::uint16_t gone = NewWith(ref, "gone");
    const std::uint16_t marker = NewWith(ref, "marked");
    const std::uint16_t last = NewWith(ref, "");
    ASSERT_EQ(ctx.zpoRemoveRecord(ref, gone), ZPO_ERR_NONE);
    ASSERT_EQ(ctx.zpoDeleteRecord(ref, marker), ZPO_ERR_NONE);
    ASSERT_EQ(ctx.zpoSetRecordAttr(ref, last, ZPO_ATTR_BUSY | 0x03), ZPO_ERR_NONE);
    ASSERT_EQ(ctx.zpoSetRecordAttr(ref, 1, 0), ZPO_ERR_NONE);
    ASSERT_EQ(ctx.zpoCloseDatabase(ref), ZPO_ERR_NONE);
  }
  ZPO_ERR CopyTo(const char* target, ZPO_KIND targetKind = ZPO_KIND_DESKTOP, const ZPO_DBSIZES* sizes = nullptr) {
    return ctx.zpoCopyDatabase(ZPO_KIND_DESKTOP, kCreator, kType, kPath, 0, targetKind, kCreator, kType, target, 0,
                               sizes);
  }
};

TEST_F(ZpoCopyTest, RecordsKeepTheirNumbersBytesAndAttributes) {
  MakeSource();
  const ZPO_DBSIZES sizes{16, 64, 16};
  ASSERT_EQ(CopyTo("C:\\Copy.wde", ZPO_KIND_DESKTOP, &sizes), ZPO_ERR_NONE);
  const ContainerImage target(ReadFileBytes(prefix.file("drive_c/Copy.wde")));
  ASSERT_TRUE(target.Sound());
  EXPECT_EQ(target.blockSize, 16);
  EXPECT_EQ(target.recordCount, 5);

  EXPECT_EQ(target.Bytes(1), "first");
  EXPECT_EQ(target.Entry(1).attr, ZPO_ATTR_MODIFIED);
  EXPECT_EQ(target.Bytes(2), std::string(300, 's'));
  EXPECT_EQ(target.Entry(3).size, 2);  // a live placeholder for the free entry
  EXPECT_EQ(target.Entry(3).attr, ZPO_ATTR_MODIFIED);
  EXPECT_EQ(target.OwnedBlocks(3).size(), 1u);
  EXPECT_EQ(target.Entry(4).first, 0);  // the marker stays a marker
  EXPECT_EQ(target.Entry(4).attr, ZPO_ATTR_MODIFIED | ZPO_ATTR_DELETED);
  EXPECT_EQ(target.Entry(5).size, 0);
  EXPECT_EQ(target.Entry(5).attr, ZPO_ATTR_MODIFIED | ZPO_ATTR_BUSY | 0x03);
  EXPECT_TRUE(target.Entry(6).Free());

  // The same into a memory database, whose records are reached through the context.
  ASSERT_EQ(CopyTo("scratch", ZPO_KIND_MEMORY), ZPO_ERR_NONE);
  std::uint16_t count = 0;
  ZPO_DBREF ref = 0;
  ASSERT_EQ(ctx.zpoOpenDatabase(ZPO_KIND_MEMORY, 0, 0, "scratch", 0, &count, &ref), ZPO_ERR_NONE);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(ReadAll(ref, 2), std::string(300, 's'));
  std::uint16_t attr = 0;
  ASSERT_EQ(ctx.zpoGetRecordAttr(ref, 5, &attr), ZPO_ERR_NONE);
  EXPECT_EQ(attr, ZPO_ATTR_BUSY | 0x03);  // a memory release writes nothing back
}

TEST_F(ZpoCopyTest, AnExistingTargetOrAMissingSourceIsRefused) {
  MakeSource();
  ASSERT_EQ(ctx.zpoCreateDatabase(ZPO_KIND_DESKTOP, kCreator, kType, "C:\\Copy.wde", 0, nullptr), ZPO_ERR_NONE);
  const auto source = ReadFileBytes(DiskPath());
  const auto target = ReadFileBytes(prefix.file("drive_c/Copy.wde"));
  EXPECT_EQ(CopyTo("C:\\Copy.wde"), ZPO_ERR_EXISTS);
  EXPECT_EQ(ReadFileBytes(DiskPath()), source);
  EXPECT_EQ(ReadFileBytes(prefix.file("drive_c/Copy.wde")), target);

  EXPECT_EQ(ctx.zpoCopyDatabase(ZPO_KIND_DESKTOP, 0, 0, "C:\\Missing.wde", 0, ZPO_KIND_DESKTOP, 0, 0,
                                "C:\\Other.wde", 0, nullptr),
            ZPO_ERR_INACTIVE_DB);
  // A target too small for the source is deleted again.
  const ZPO_DBSIZES tiny{2, 64, 16};
  EXPECT_EQ(CopyTo("C:\\Tiny.wde", ZPO_KIND_DESKTOP, &tiny), ZPO_ERR_FAILED);
  EXPECT_TRUE(ReadFileBytes(prefix.file("drive_c/Tiny.wde")).empty());
}

}  // namespace

namespace {

// Only the conduit's build reaches the card; here its file calls answer "not supported", which
// the database operations report as failures.
// Writes through the map leave the modification time alone on tmpfs, and elsewhere once a page is
// dirty: every statement that changed the file moves the time itself, on both kinds of folder and
// for a second statement of the process writing the page the first left dirty. A statement that
// only reads leaves it.
TEST_F(ZpoFileDatabaseTest, EveryStatementThatChangesTheFileMovesItsModificationTime) {
  tv::test::TempDir disk;
  char shm[] = "/dev/shm/trimvantage-test-XXXXXX";
  ASSERT_NE(mkdtemp(shm), nullptr);
  const std::string tmpfs = shm;
  const std::unique_ptr<const char, void (*)(const char*)> removeTmpfs(
      shm, [](const char* folder) { std::filesystem::remove_all(folder); });
  constexpr std::int64_t kLongAgo = 1000000000;  // 2001
  for (const std::string& folder : {disk.path(), tmpfs}) {
    SCOPED_TRACE(folder);
    const std::string path = folder + "/Food.wde";
    const auto setLongAgo = [&] {
      const timespec times[2] = {{kLongAgo, 0}, {kLongAgo, 0}};
      ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    const auto modified = [&] {
      struct stat st {};
      EXPECT_EQ(stat(path.c_str(), &st), 0);
      return static_cast<std::int64_t>(st.st_mtim.tv_sec);
    };
    const auto modifiedExactly = [&] {
      struct stat st {};
      EXPECT_EQ(stat(path.c_str(), &st), 0);
      return std::pair(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    };
    ASSERT_EQ(ctx.zpoCreateDatabase(ZPO_KIND_DESKTOP, kCreator, kType, path.c_str(), 0, nullptr), ZPO_ERR_NONE);
    std::uint16_t count = 0;
    ZPO_DBREF ref = 0;
    ASSERT_EQ(ctx.zpoOpenDatabase(ZPO_KIND_DESKTOP, kCreator, kType, path.c_str(), 0, &count, &ref), ZPO_ERR_NONE);
    const std::uint16_t record = NewWith(ref, "stored");
    std::uint16_t added = 0;
    char read[6] = {};
    const struct {
      const char* what;
      std::function<ZPO_ERR()> statement;
      bool moves;
    } steps[] = {
        {"a write to the page the last statement wrote", [&] { return ctx.zpoWriteRecord(ref, record, "S", 0, 1); }, true},
        {"another write there", [&] { return ctx.zpoWriteRecord(ref, record, "St", 0, 2); }, true},
        {"a read", [&] { return ctx.zpoReadRecord(ref, record, read, 0, 6); }, false},
        {"an attribute change", [&] { return ctx.zpoSetRecordAttr(ref, record, 0); }, true},
        {"a new record, which lengthens the file", [&] { return ctx.zpoNewRecord(ref, &added, 200, 2); }, true},
        {"its removal, which shortens it", [&] { return ctx.zpoRemoveRecord(ref, added); }, true},
    };
    for (const auto& step : steps) {
      SCOPED_TRACE(step.what);
      setLongAgo();
      ASSERT_EQ(step.statement(), ZPO_ERR_NONE);
      EXPECT_EQ(modified() != kLongAgo, step.moves);
    }
    // A watcher that reads the time between two statements of one clock tick must see the second
    // move it too. The file systems here hand out a finer time than the tick once the last one was
    // read; one that cannot tell two changes of a tick apart is given a new tick first.
    const auto finer = [&] {
      const int fd = open(path.c_str(), O_RDWR);
      EXPECT_GE(fd, 0);
      const timespec now[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
      bool apart = true;
      for (int i = 0; i < 3; ++i) {
        const auto before = modifiedExactly();
        EXPECT_EQ(futimens(fd, now), 0);
        apart = apart && modifiedExactly() != before;
      }
      close(fd);
      return apart;
    }();
    for (int i = 0; i < 20; ++i) {
      SCOPED_TRACE(i);
      const auto seen = modifiedExactly();
      if (!finer) {
        timespec tick{};
        do clock_gettime(CLOCK_REALTIME_COARSE, &tick);
        while (std::pair(tick.tv_sec, tick.tv_nsec) <= seen);
      }
      ASSERT_EQ(ctx.zpoWriteRecord(ref, record, i % 2 ? "S" : "s", 0, 1), ZPO_ERR_NONE);
      EXPECT_NE(modifiedExactly(), seen);
    }
    EXPECT_EQ(ReadAll(ref, record), "Stored");
    ASSERT_EQ(ctx.zpoCloseDatabase(ref), ZPO_ERR_NONE);
  }
}

TEST_F(ZpoFileDatabaseTest, CardFilesAreOutOfReachInThisBuild) {
  std::uint16_t count = 0;
  ZPO_DBREF ref = 0;
  ZPO_DBSIZES sizes{};
  EXPECT_EQ(ctx.zpoCreateDatabase(ZPO_KIND_CARD, 0, 0, "/Food.dat", 1, nullptr), ZPO_ERR_FAILED);
  EXPECT_EQ(ctx.zpoOpenDatabase(ZPO_KIND_CARD, 0, 0, "/Food.dat", 1, &count, &ref), ZPO_ERR_FAILED);
  EXPECT_EQ(ctx.zpoGetDatabaseSizes(ZPO_KIND_CARD, "/Food.dat", 1, &sizes), ZPO_ERR_FAILED);
  EXPECT_EQ(ctx.zpoDeleteDatabase(ZPO_KIND_CARD, 0, 0, "/Food.dat", 1), ZPO_ERR_FAILED);
}

}  // namespace
