// pdbtool run as its users run it: handheld databases made from the shipped food catalogue and
// from a database in handheld order, carried to an engine file and back, edited there by noxsql
// as the handheld application would, and damaged or missing files refused.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "engine/NoxCatalog.h"
#include "engine/NoxClasses.h"
#include "engine/NoxEnvironment.h"
#include "engine/NoxRawRecords.h"
#include "engine/NoxTableDesc.h"
#include "engine/NoxTypes.h"
#include "platform/palm/PdbFile.h"
#include "tests/support/TempDir.h"

namespace tv::test {
namespace {

struct Outcome {
  std::string out;
  std::string err;
  int status = -1;
};

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

bool Holds(const palm::PdbRecord& record, const std::string& text) {
  return std::search(record.data.begin(), record.data.end(), text.begin(), text.end()) != record.data.end();
}

// Every row of the food catalogue's tables, as noxsql prints them.
const char* const kSelectAll = ".tables\n.select FoodGroup\n.select FoodSubGroup\n.select Food\n";

class PdbtoolTest : public ::testing::Test {
 protected:
  Outcome Run(const std::string& program, const std::string& arguments, const std::string& input = "") {
    const std::string in = dir_.file("stdin" + std::to_string(++runs_));
    const std::string err = dir_.file("stderr" + std::to_string(runs_));
    std::ofstream(in) << input;
    const std::string command = Quoted(program) + " " + arguments + " < " + Quoted(in) + " 2> " + Quoted(err);
    Outcome outcome;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return outcome;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) outcome.out.append(buffer, n);
    const int status = pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.err = ReadText(err);
    return outcome;
  }
  Outcome Pdbtool(const std::string& arguments) { return Run(TV_PDBTOOL_PATH, arguments); }
  Outcome Noxsql(const std::string& file, bool handheld, const std::string& script) {
    return Run(TV_NOXSQL_PATH, (handheld ? "--handheld " : "") + Quoted(file), script);
  }
  // Runs pdbtool and expects it to succeed.
  void Succeed(const std::string& arguments) {
    const Outcome outcome = Pdbtool(arguments);
    ASSERT_EQ(outcome.status, 0) << arguments << "\n" << outcome.err;
    EXPECT_EQ(outcome.err, "");
  }
  std::string File(const std::string& name) const { return dir_.file(name); }
  std::string Catalogue() const {
    const std::string copy = File("FoodDB.wde");
    if (!Exists(copy)) std::filesystem::copy_file(std::string(TV_CATALOG_DIR) + "/FoodDB.wde", copy);
    return copy;
  }
  static palm::PdbDatabase Load(const std::string& path) {
    palm::PdbDatabase db;
    std::string error;
    EXPECT_TRUE(palm::LoadPdbFile(path, &db, &error)) << error;
    return db;
  }

  TempDir dir_;
  int runs_ = 0;
};

// The rows of a handheld-order engine file that its change logs mark changed or deleted.
std::size_t FlaggedRows(const std::string& path) {
  CNoxEnvironment environment("Trimvantage", NoxFourCC("V318"), true);
  CNoxDatabase db;
  EXPECT_EQ(db.SetParams(NoxFourCC("V318"), path.c_str(), "DATA", &environment), NOX_OK);
  db.SetByteOrder(1);
  if (db.Open() != NOX_OK) {
    ADD_FAILURE() << path << ": " << db.GetErrorText();
    return 0;
  }
  std::vector<std::string> tables;
  EXPECT_EQ(NoxListTables(db.GetHandle(), &tables), NOX_OK);
  std::size_t flagged = 0;
  for (const std::string& table : tables) {
    NOX_TBLDESC* desc = nullptr;
    EXPECT_EQ(NoxDescribeTable(db.GetHandle(), table.c_str(), &desc), NOX_OK) << table;
    if (!desc) continue;
    std::vector<NOX_RCDENTRY> log;
    if (desc->LogCount() > 0) {
      EXPECT_EQ(NoxReadRcdEntries(db.GetHandle(), desc->LogRowID(), desc->LogCount(), &log), NOX_RCDERR_NONE) << table;
    }
    EXPECT_EQ(NoxFreeTableDesc(desc), NOX_OK);
    // Entries read raw from a handheld-order file: any bit set on either byte is a flag.
    for (const NOX_RCDENTRY& entry : log) flagged += entry.flags != 0;
  }
  EXPECT_EQ(db.Close(), NOX_OK);
  return flagged;
}

// A fresh handheld database from either byte order: every record unflagged, unique ids 1..n, the
// header record first with row id 1 in handheld order, and, carried to an engine file, the same
// rows the source gives.
TEST_F(PdbtoolTest, CreateMakesAFreshHandheldDatabaseFromEitherByteOrder) {
  const std::string small = File("small.wde");
  ASSERT_EQ(
      Noxsql(small, true,
             "create table FoodGroup (FoodGroupID uint16 not null, FoodGroupName char(30), primary key(FoodGroupID))\n"
             "insert into FoodGroup values (1, 'DAIRY')\ninsert into FoodGroup values (2, 'FRUITS')\n")
          .status,
      0);
  struct Case {
    const char* what;
    std::string source;
    bool handheld;
    std::string select;
  };
  // Rows the engine inserted, each logged as changed.
  const std::string changed = File("changed.wde");
  ASSERT_EQ(
      Noxsql(changed, false,
             "create table FoodGroup (FoodGroupID uint16 not null, FoodGroupName char(30), primary key(FoodGroupID))\n"
             "insert into FoodGroup values (1, 'DAIRY')\ninsert into FoodGroup values (2, 'FRUITS')\n")
          .status,
      0);
  const Case cases[] = {
      {"shipped catalogue, desktop order", Catalogue(), false, kSelectAll},
      {"changed rows, desktop order", changed, false, ".tables\n.select FoodGroup\n"},
      {"handheld order", small, true, ".tables\n.select FoodGroup\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string pdbPath = File("fresh.pdb");
    Succeed("create --name FoodDB " + Quoted(c.source) + " " + Quoted(pdbPath));
    const palm::PdbDatabase pdb = Load(pdbPath);
    EXPECT_EQ(pdb.name, "FoodDB");
    EXPECT_EQ(pdb.type, palm::FourCc("DATA"));
    EXPECT_EQ(pdb.creator, palm::FourCc("V318"));
    EXPECT_EQ(pdb.attributes, 0x0008);
    ASSERT_GT(pdb.records.size(), 2u);
    EXPECT_EQ(pdb.uniqueIdSeed, pdb.records.size());
    for (std::size_t i = 0; i < pdb.records.size(); ++i) {
      EXPECT_EQ(pdb.records[i].attributes, 0) << i;
      EXPECT_EQ(pdb.records[i].uniqueId, i + 1) << i;
    }
    EXPECT_EQ(pdb.records[0].data[0], 0);
    EXPECT_EQ(pdb.records[0].data[1], 1);

    const std::string engineFile = File("fresh.wde");
    Succeed("export " + Quoted(pdbPath) + " " + Quoted(engineFile));
    const Outcome rows = Noxsql(engineFile, true, c.select);
    EXPECT_EQ(rows.status, 0);
    EXPECT_EQ(rows.out, Noxsql(c.source, c.handheld, c.select).out);
    EXPECT_NE(rows.out.find("|FRUITS\n"), std::string::npos);
    if (!c.handheld) {
      EXPECT_EQ(FlaggedRows(engineFile), 0u) << "written as a HotSync leaves it";
    }
  }

  Succeed("create --creator ABCD --type WXYZ --name Other " + Quoted(small) + " " + Quoted(File("other.pdb")));
  const palm::PdbDatabase other = Load(File("other.pdb"));
  EXPECT_EQ(other.creator, palm::FourCc("ABCD"));
  EXPECT_EQ(other.type, palm::FourCc("WXYZ"));
  EXPECT_EQ(other.name, "Other");
}

TEST_F(PdbtoolTest, ListShowsTheHeaderAndEveryRecord) {
  palm::PdbDatabase db;
  db.name = "DailyDB3";
  db.attributes = 0x0008;
  db.type = palm::FourCc("DATA");
  db.creator = palm::FourCc("V318");
  db.creationDate = 3786912000u;  // 2024-01-01 00:00:00 on the handheld's clock
  db.uniqueIdSeed = 9;
  db.records = {{0x00, 1, {0, 1, 2}}, {0xC3, 7, {}}, {0x72, 9, {5}}};
  std::string error;
  ASSERT_TRUE(palm::SavePdbFile(File("l.pdb"), db, &error)) << error;
  const Outcome listed = Pdbtool("list " + Quoted(File("l.pdb")));
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.out,
            "name: DailyDB3\ntype: DATA\ncreator: V318\nattributes: 0x0008\nversion: 0\n"
            "created: 2024-01-01 00:00:00\nmodified: never\nbacked up: never\nmodification number: 0\n"
            "app info: 0 bytes\nsort info: 0 bytes\nunique id seed: 9\nrecords: 3\n"
            "index attr category unique-id size flags\n"
            "0 0x00 0 1 3\n"
            "1 0xC3 3 7 0 deleted dirty\n"
            "2 0x72 2 9 1 dirty busy secret\n");
}

// A listing that cannot be written fails pdbtool with a message, and a closed standard stream
// stops it before it opens any file, so that no file of its own takes that stream's descriptor.
TEST_F(PdbtoolTest, AClosedOrFullStandardStreamFailsTheToolWithAMessage) {
  const std::string good = File("good.pdb");
  Succeed("create --name FoodDB " + Quoted(Catalogue()) + " " + Quoted(good));
  const std::string out = File("out");
  const std::string closed = "pdbtool: standard input, output and error must be open\n";
  const struct {
    const char* what;
    std::string arguments;
    const char* redirections;
    std::string message;
  } cases[] = {
      {"list into a full output", "list " + Quoted(good), "> /dev/full",
       "pdbtool: cannot write the answer to standard output: No space left on device\n"},
      {"list with output closed", "list " + Quoted(good), ">&-", closed},
      {"export with output closed", "export " + Quoted(good) + " " + Quoted(out), ">&-", closed},
      {"create with input closed", "create --name X " + Quoted(Catalogue()) + " " + Quoted(out), "<&- > /dev/null",
       closed},
      {"export with error closed", "export " + Quoted(good) + " " + Quoted(out), "> /dev/null 2>&-", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string errors = File("errors.txt");
    std::remove(errors.c_str());
    // The error file is named first, so that closing standard error afterwards leaves it empty.
    const std::string command = Quoted(TV_PDBTOOL_PATH) + " " + c.arguments + " 3> " + Quoted(errors) + " 2>&3 " +
                                c.redirections;
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(ReadText(errors), c.message);
    EXPECT_FALSE(Exists(out));
  }
}

// Export then import gives the file back byte for byte, whatever its header and attributes hold,
// even after the engine opened the exported file and read every row.
TEST_F(PdbtoolTest, ExportThenImportGivesTheSameFileBack) {
  const std::string fresh = File("fresh.pdb");
  Succeed("create --name FoodDB " + Quoted(Catalogue()) + " " + Quoted(fresh));
  palm::PdbDatabase db = Load(fresh);
  db.attributes = 0x0048;
  db.version = 3;
  db.creationDate = 1, db.modificationDate = 2, db.backupDate = 3, db.modificationNumber = 44;
  db.appInfo = {1, 2, 3, 4, 5};
  db.sortInfo = {9, 8};
  db.uniqueIdSeed = 0x00ABCDEF;
  db.records[1].attributes = palm::kRecDirty | 3;
  db.records[2].attributes = palm::kRecSecret | palm::kRecBusy | 15;
  db.records[3].uniqueId = 0x00FFFFFE;
  db.records.push_back({palm::kRecDeleted | palm::kRecDirty | 2, 5000, {}});  // deleted
  db.records.push_back({palm::kRecDeleted | 1, 5001, {0, 0, 0x2A}});          // archived
  db.records.push_back({palm::kRecDirty, 5002, {}});                          // empty
  db.records.push_back({0, 5003, {0x77}});                                    // one byte
  std::string error;
  const std::string original = File("original.pdb");
  ASSERT_TRUE(palm::SavePdbFile(original, db, &error)) << error;

  const std::string engineFile = File("food.wde");
  Succeed("export " + Quoted(original) + " " + Quoted(engineFile));
  EXPECT_TRUE(Exists(engineFile + ".pdbinfo"));
  Succeed("import " + Quoted(engineFile) + " " + Quoted(File("back.pdb")));
  EXPECT_EQ(ReadText(File("back.pdb")), ReadText(original));

  const Outcome rows = Noxsql(engineFile, true, kSelectAll);
  EXPECT_EQ(rows.status, 0);
  EXPECT_EQ(rows.out, Noxsql(Catalogue(), false, kSelectAll).out);
  Succeed("import " + Quoted(engineFile) + " " + Quoted(File("again.pdb")));
  EXPECT_EQ(ReadText(File("again.pdb")), ReadText(original));
}

// Edits made by the engine come back as the handheld keeps them: a changed record keeps its place
// and unique id and turns dirty, an added record is appended dirty with a new id from the seed, a
// record the engine took out of storage (the purge that follows a row's delete) stays as a deleted
// record with its id, and whatever comes back carries the engine's rows unchanged.
TEST_F(PdbtoolTest, EditsMadeByTheEngineComeBackAsTheHandheldKeepsThem) {
  const std::string fresh = File("fresh.pdb");
  Succeed("create --name FoodDB " + Quoted(Catalogue()) + " " + Quoted(fresh));
  const palm::PdbDatabase before = Load(fresh);
  const std::string engineFile = File("food.wde");
  Succeed("export " + Quoted(fresh) + " " + Quoted(engineFile));

  const Outcome edit = Noxsql(engineFile, true,
                              "update Food set Calories = 99 where FoodName = 'CHOCOLATE MILK'\n"
                              "insert into FoodGroup values (99, 'NEW GROUP')\n"
                              ".delete FoodSubGroup | where FoodSubGroupID = 103\n");
  ASSERT_EQ(edit.out, "OK\nOK\nOK\n");
  const std::string edited = File("edited.pdb");
  Succeed("import " + Quoted(engineFile) + " " + Quoted(edited));
  const palm::PdbDatabase after = Load(edited);
  ASSERT_GT(after.records.size(), before.records.size());
  std::size_t changed = 0;
  for (std::size_t i = 0; i < before.records.size(); ++i) {
    const palm::PdbRecord& was = before.records[i];
    const palm::PdbRecord& now = after.records[i];
    EXPECT_EQ(now.uniqueId, was.uniqueId) << i;
    if (now.data != was.data) {
      EXPECT_EQ(now.attributes, palm::kRecDirty) << i;
      ++changed;
    }
    if (Holds(was, "CHOCOLATE MILK")) {
      EXPECT_EQ(now.attributes, palm::kRecDirty) << i;
    }
  }
  EXPECT_GE(changed, 3u);  // the food's row, and the lists and change logs of two tables
  std::set<std::uint32_t> ids;
  for (const palm::PdbRecord& record : after.records) EXPECT_TRUE(ids.insert(record.uniqueId).second);
  bool newGroup = false;
  for (std::size_t i = before.records.size(); i < after.records.size(); ++i) {
    EXPECT_EQ(after.records[i].attributes, palm::kRecDirty) << i;
    EXPECT_EQ(after.records[i].uniqueId, before.uniqueIdSeed + 1 + (i - before.records.size())) << i;
    newGroup = newGroup || Holds(after.records[i], "NEW GROUP");
  }
  EXPECT_TRUE(newGroup);
  EXPECT_EQ(after.uniqueIdSeed, after.records.back().uniqueId);

  // The purge takes the deleted row's record out of storage; a row added next takes its number
  // again, with the same row id, and reads as a change of that record.
  for (const bool refill : {false, true}) {
    SCOPED_TRACE(refill);
    const Outcome purge =
        Noxsql(engineFile, true, refill ? "insert into FoodSubGroup values (1, 109, 'KEFIR')\n" : ".purge\n");
    ASSERT_EQ(purge.out, "OK\n");
    Succeed("import " + Quoted(engineFile) + " " + Quoted(edited));
    const palm::PdbDatabase purged = Load(edited);
    const auto yogurt = std::find_if(before.records.begin(), before.records.end(),
                                     [](const palm::PdbRecord& r) { return Holds(r, "YOGURT"); });
    ASSERT_NE(yogurt, before.records.end());
    const palm::PdbRecord& place = purged.records[static_cast<std::size_t>(yogurt - before.records.begin())];
    EXPECT_EQ(place.uniqueId, yogurt->uniqueId);
    if (refill) {
      EXPECT_EQ(place.attributes, palm::kRecDirty);
      EXPECT_TRUE(Holds(place, "KEFIR"));
    } else {
      EXPECT_EQ(place.attributes, palm::kRecDeleted | palm::kRecDirty);
      EXPECT_TRUE(place.data.empty());
    }

    // Carried to an engine file again, the handheld's records give the engine's rows.
    const std::string again = File("again.wde");
    Succeed("export " + Quoted(edited) + " " + Quoted(again));
    const Outcome rows = Noxsql(again, true, kSelectAll);
    EXPECT_EQ(rows.status, 0);
    EXPECT_EQ(rows.out, Noxsql(engineFile, true, kSelectAll).out);
    EXPECT_EQ(rows.out.find("1|109|KEFIR") != std::string::npos, refill);
    EXPECT_EQ(rows.out.find("1|103|YOGURT\n"), std::string::npos);
  }
}

// A storage number the engine freed and filled again with a row of another row id holds a new
// record: the old one stays deleted in its place and the new one is appended. The handheld
// database comes from a file whose purge left a hole, so its records' row ids and places differ.
TEST_F(PdbtoolTest, ANumberTakenAgainByAnotherRowIsADeletionAndANewRecord) {
  const std::string source = File("source.wde");
  const std::string script = "create table T (ID uint16 not null, Name char(10), primary key(ID))\n"
                             "insert into T values (1, 'AAAA')\ninsert into T values (2, 'BBBB')\n"
                             "insert into T values (3, 'CCCC')\n.delete T | where ID = 1\n.purge\n";
  ASSERT_EQ(Noxsql(source, true, script).status, 0);
  const std::string fresh = File("fresh.pdb");
  Succeed("create --name T " + Quoted(source) + " " + Quoted(fresh));
  const palm::PdbDatabase before = Load(fresh);
  const std::string engineFile = File("t.wde");
  Succeed("export " + Quoted(fresh) + " " + Quoted(engineFile));
  ASSERT_EQ(Noxsql(engineFile, true, ".delete T | where ID = 2\n.purge\ninsert into T values (4, 'DDDD')\n").out,
            "OK\nOK\nOK\n");

  const std::string edited = File("edited.pdb");
  Succeed("import " + Quoted(engineFile) + " " + Quoted(edited));
  const palm::PdbDatabase after = Load(edited);
  ASSERT_EQ(after.records.size(), before.records.size() + 1);
  const auto place = std::find_if(before.records.begin(), before.records.end(),
                                  [](const palm::PdbRecord& r) { return Holds(r, "BBBB"); });
  ASSERT_NE(place, before.records.end());
  const palm::PdbRecord& gone = after.records[static_cast<std::size_t>(place - before.records.begin())];
  EXPECT_EQ(gone.attributes, palm::kRecDeleted | palm::kRecDirty);
  EXPECT_EQ(gone.uniqueId, place->uniqueId);
  EXPECT_TRUE(gone.data.empty());
  EXPECT_TRUE(Holds(after.records.back(), "DDDD"));
  EXPECT_EQ(after.records.back().attributes, palm::kRecDirty);
  EXPECT_EQ(after.records.back().uniqueId, before.uniqueIdSeed + 1);

  Succeed("export " + Quoted(edited) + " " + Quoted(File("again.wde")));
  EXPECT_EQ(Noxsql(File("again.wde"), true, ".select T\n").out, "3|CCCC\n4|DDDD\n");
}

// Failures name their cause on standard error, answer 1 and leave the output as it was; a bad
// command line answers 2.
TEST_F(PdbtoolTest, FailuresLeaveTheOutputAsItWas) {
  const std::string good = File("good.pdb");
  Succeed("create --name FoodDB " + Quoted(Catalogue()) + " " + Quoted(good));
  const std::string goodText = ReadText(good);
  std::ofstream(File("damaged.pdb")) << goodText.substr(0, 100);  // the record list cut short
  std::ofstream(File("junk.wde")) << std::string(4096, 'x');
  const std::string exported = File("exported.wde");
  Succeed("export " + Quoted(good) + " " + Quoted(exported));
  std::filesystem::copy_file(exported + ".pdbinfo", File("junk.wde.pdbinfo"));
  std::filesystem::copy_file(exported, File("alone.wde"));

  struct Case {
    const char* what;
    std::string arguments;
    int status;
    std::string output;  // must keep its old bytes ("" when none)
  };
  const std::string out = File("out");
  const Case cases[] = {
      {"list of a damaged file", "list " + Quoted(File("damaged.pdb")), 1, ""},
      {"list of a missing file", "list " + Quoted(File("missing.pdb")), 1, ""},
      {"export of a damaged file", "export " + Quoted(File("damaged.pdb")) + " " + Quoted(out), 1, out},
      {"import from a damaged engine file", "import " + Quoted(File("junk.wde")) + " " + Quoted(out), 1, out},
      {"import without its side file", "import " + Quoted(File("alone.wde")) + " " + Quoted(out), 1, out},
      {"import from a missing file", "import " + Quoted(File("missing.wde")) + " " + Quoted(out), 1, out},
      {"create from a damaged engine file", "create --name X " + Quoted(File("junk.wde")) + " " + Quoted(out), 1, out},
      {"create from a pdb", "create --name X " + Quoted(good) + " " + Quoted(out), 1, out},
      {"no command", "", 2, ""},
      {"unknown command", "show " + Quoted(good), 2, ""},
      {"list of two files", "list " + Quoted(good) + " " + Quoted(good), 2, ""},
      {"create without a name", "create " + Quoted(Catalogue()) + " " + Quoted(out), 2, out},
      {"creator not four characters", "create --creator V31 --name X " + Quoted(Catalogue()) + " " + Quoted(out), 2,
       out},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.output.empty()) std::ofstream(c.output) << "old bytes";
    const Outcome outcome = Pdbtool(c.arguments);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err, "");
    if (!c.output.empty()) {
      EXPECT_EQ(ReadText(c.output), "old bytes");
      EXPECT_FALSE(Exists(c.output + ".pdbinfo"));
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    }
  }
  EXPECT_NE(Pdbtool("list " + Quoted(File("damaged.pdb"))).err.find("damaged.pdb"), std::string::npos);
  EXPECT_NE(Pdbtool("import " + Quoted(File("alone.wde")) + " " + Quoted(out)).err.find("alone.wde.pdbinfo"),
            std::string::npos);
}

// An output name that holds a FIFO or a folder, itself or through a link, is refused with a
// sentence naming it, and nothing is written there or beside it; a link to a regular file is
// followed: the file it names takes the output and the link stays a link. Inputs that are folders
// are called folders, not a refused permission.
TEST_F(PdbtoolTest, OnlyARegularFileIsEverReplacedAndALinkIsFollowed) {
  const std::string good = File("good.pdb");
  Succeed("create --name FoodDB " + Quoted(Catalogue()) + " " + Quoted(good));
  const std::string exported = File("exported.wde");
  Succeed("export " + Quoted(good) + " " + Quoted(exported));
  const std::string fifo = File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = File("folder");
  std::filesystem::create_directory(folder);
  std::filesystem::create_symlink(fifo, File("to-fifo"));
  const struct {
    const char* command;
    std::string sources;  // before the output
  } commands[] = {
      {"create", "--name X " + Quoted(Catalogue())},
      {"export", Quoted(good)},
      {"import", Quoted(exported)},
  };
  for (const auto& command : commands) {
    for (const std::string& output : {fifo, folder, File("to-fifo")}) {
      SCOPED_TRACE(std::string(command.command) + " into " + output);
      const Outcome outcome = Pdbtool(std::string(command.command) + " " + command.sources + " " + Quoted(output));
      EXPECT_EQ(outcome.status, 1);
      EXPECT_EQ(outcome.err.rfind("pdbtool: " + output + ": is ", 0), 0u) << outcome.err;
      EXPECT_TRUE(std::filesystem::is_fifo(fifo));
      EXPECT_TRUE(std::filesystem::is_directory(folder));
      EXPECT_TRUE(std::filesystem::is_empty(folder));
      EXPECT_TRUE(std::filesystem::is_symlink(File("to-fifo")));
      EXPECT_FALSE(Exists(output + ".pdbinfo"));
      for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
      }
    }
    // A link to a regular file: the file takes the output.
    const std::string target = File(std::string("target-") + command.command);
    const std::string link = File(std::string("link-") + command.command);
    std::ofstream(target) << "old bytes";
    std::filesystem::create_symlink(target, link);
    Succeed(std::string(command.command) + " " + command.sources + " " + Quoted(link));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_NE(ReadText(target), "old bytes");
  }
  EXPECT_EQ(ReadText(File("target-import")), ReadText(good));
  for (const char* arguments : {"list ", "export ", "import "}) {
    const Outcome outcome = Pdbtool(arguments + Quoted(folder) + (arguments[0] == 'l' ? "" : " " + Quoted(File("o"))));
    EXPECT_EQ(outcome.err, "pdbtool: " + folder + ": is a folder, not a file\n") << arguments;
  }
}

}  // namespace
}  // namespace tv::test
