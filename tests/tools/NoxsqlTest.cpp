// The noxsql shell run as its users run it: a script on standard input against a new database
// file, in both byte orders, and again against the files it left.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/Nox.h"
#include "engine/NoxClasses.h"
#include "engine/NoxEnvironment.h"
#include "engine/NoxStatements.h"
#include "engine/NoxTypes.h"
#include "tests/support/TempDir.h"

namespace tv::test {
namespace {

// Drives the built noxsql program through a shell and compares its printed answers and exit status
// with exact text. A test hands a script to the fixture, which saves it to a file, feeds it to the
// child process and collects standard output. Database files live in the fixture's temporary
// directory, so a later run in the same test can reopen what an earlier one left. Most scripts run
// once per byte order and must print the same text both times. Where printed text cannot show the
// difference, the stored bytes are read through the engine's own classes.
struct Outcome {
  std::string output;
  // Stays -1 when the child could not be started or did not exit by itself, so it cannot equal the
  // 0, 1 or 2 that the tests expect.
  int status = -1;
};

// The test framework builds a new fixture for each test, so files are shared between the runs of
// one test but not between tests.
class NoxsqlTest : public ::testing::Test {
 protected:
  // Runs noxsql with `arguments` (already quoted) and `script` on standard input.
  Outcome Run(const std::string& arguments, const std::string& script) {
    // The counter gives each run its own script file: script1.sql, then script2.sql.
    const std::string input = dir_.file("script" + std::to_string(++runs_) + ".sql");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the child reads it.
    std::ofstream(input) << script;
    // The shell strips the quotes and performs the redirection. `arguments` goes in as it stands,
    // which is why callers quote their own paths. Standard error is not redirected, so it does not
    // appear in the collected output.
    const std::string command = std::string("'") + TV_NOXSQL_PATH + "' " + arguments + " < '" + input + "'";
    Outcome outcome;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return outcome;
    char buffer[4096];
    // Reads to the end of the pipe before pclose, since a child with more output than the pipe
    // holds would otherwise block while this process waits for it. Appending by count also keeps
    // zero bytes.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) outcome.output.append(buffer, n);
    // pclose gives a wait status, not the exit code. WEXITSTATUS has a meaning only after
    // WIFEXITED; a child ended by a signal is reported as -1.
    const int status = pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
  }
  // Builds the usual command line: with `handheld` set, file h.db becomes --handheld '<dir>/h.db'.
  // Passing the same name again reopens the same database, and the flag should then match the
  // order it was created with.
  Outcome RunOn(const std::string& file, bool handheld, const std::string& script) {
    return Run(std::string(handheld ? "--handheld " : "") + "'" + dir_.file(file) + "'", script);
  }

  TempDir dir_;
  int runs_ = 0;
};

// Order matters, since later answers depend on earlier lines. APPLE and PEAR take IDs 1 and 2,
// BREAD brings its own 10, and TWICE asks for the taken 10 and is stored as 11. Refused inserts
// use up no number, so NEW gets 12. The quoted 'A|B' checks that a bar inside a string does not
// split the command, and the ten characters of '0123456789' are already too long for char(10).
const char* const kScript = R"(-- statements, their answers and their errors

create table Food (ID uint16 auto-increase, Name char(10) not null, Cal float, Day date, primary key(ID))
create table Keep (N int32 not null, primary key(N))
create table food (ID uint16 not null, primary key(ID))
create table Bad (X widget, primary key(X))
insert into Keep values (16909060)
insert into Keep values (16909060)
insert into Food (Name, Cal, Day) values ('APPLE', 52.5, 20240305)
insert into Food (Name, Cal) values ('PEAR', 57)
INSERT INTO Food VALUES (10, 'BREAD', 265.25, 20231231)
insert into Food values (10, 'TWICE', 1, 20231231)
insert into Food (Name) values ('0123456789')
insert into Food (Cal) values (1)
insert into Food values (
insert into Missing values (1)
.select Food
.select Food | where Cal > 55 | Name desc
.select Food | where Nope = 1
.select Food | | Nope
.select Food | where Name = 'A|B' or Name like 'EA'
update Food set Cal = 60 where Name = 'PEAR'
update Food set Cal = 'x' where ID = 2
.delete Food | where ID = 1
.delete Food | where ID =
insert into Food (Name) values ('NEW')
.select Food | | ID desc
.tables
.schema Food
.schema Missing
.drop Food
.drop Food
.tables
alter table Keep add (X int16)
alter table Keep add (X int16)
.select Keep
bogus
)";

// Answers stand in script order; the comment and the blank line yield none. A select prints its
// rows without an OK, with four decimals for floats and NULL for missing values. For example, Cal
// > 55 with Name desc keeps 57 and 265.25 and puts PEAR before BREAD.
const char* const kExpected = R"(OK
OK
ERR 3220: Function:NoxCreateTable,This Table name is conflicted with one of existed table!
ERR 4130: Create table:  Unrecognized Fields type [widget]!
OK
ERR 3400: Function:NoxInsert,New Record (primary key)data is conflicted with old records data!
OK
OK
OK
OK
ERR 3410: Function:NoxInsert,One of Char Data Value is too long!
ERR 3420: Function:NoxInsert,One of field is 'not null', but no give the value!
ERR 4140: Word ')' mismatch the word '(' after Key words 'values'!
ERR 4140: Function:GetRcdIDOfSchemaTbl,There is no correct table founded in the Database!
1|APPLE|52.5000|20240305
2|PEAR|57.0000|NULL
10|BREAD|265.2500|20231231
11|TWICE|1.0000|20231231
2|PEAR|57.0000|NULL
10|BREAD|265.2500|20231231
ERR 4000: Unrecognized Key words [Nope]!
ERR 4110: Field [Nope] is not in table [Food]!
2|PEAR|57.0000|NULL
10|BREAD|265.2500|20231231
OK
ERR 4130: Unrecognized Value Describer ['x']!
OK
ERR 4000: Unrecognized Value Describer []!
OK
12|NEW|NULL|NULL
11|TWICE|1.0000|20231231
10|BREAD|265.2500|20231231
2|PEAR|60.0000|NULL
Food
Keep
create table [Food] ( [ID]  uint16  auto-increase ,  [Name]  char(10)  not null  ,  [Cal]  float  ,  [Day]  date  ,  primary key ( [ID]  ) ) 
ERR 1110: Function:GetRcdIDOfSchemaTbl,There is no correct table founded in the Database!
OK
ERR 1110: Function:NoxDropTable,There is no correct table founded in the database!
Keep
OK
ERR 3230: Function:NoxAlterTable,New Field Name is conflicted with one of old field name!
16909060|NULL
ERR 1100: Unknown command [bogus]!
)";

// The stored bytes of the only record of table Keep, read through a database object.
std::string KeepRecord(const std::string& path, bool handheld, CNoxEnvironment* env) {
  // The checks here are EXPECTs, so a failing step is reported and the function still returns
  // eight bytes for the caller to compare.
  CNoxDatabase database;
  EXPECT_EQ(database.SetParams(NoxFourCC("V318"), path.c_str(), "DATA", env), NOX_OK);
  // Set before Open, and in agreement with the --handheld flag the file was written under, because
  // the file's contents are read in this order.
  database.SetByteOrder(handheld ? 1 : 0);
  EXPECT_EQ(database.Open(), NOX_OK) << database.GetErrorText();
  // Declared after the database it works on, so it is destroyed first.
  CNoxRecordset rs(database);
  EXPECT_EQ(rs.Open("Keep"), NOX_OK) << database.GetErrorText();
  std::uint16_t rowID = 0;
  // Open leaves the recordset on a row. The script's second insert into Keep was refused as a
  // duplicate key, so that row is the one wanted.
  EXPECT_EQ(rs.GetCurrRcdID(&rowID), NOX_OK);
  // Eight bytes reach from the start of the record to the end of N. The zero fill gives the
  // comparison defined contents even if the read fails.
  std::uint8_t bytes[8] = {};
  EXPECT_EQ(database.ReadRecord(NoxRowIDToRecord(database.GetHandle(), rowID), bytes, sizeof bytes), NOX_OK);
  // The length is passed because the record holds zero bytes, at which a plain C string would end.
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

TEST_F(NoxsqlTest, AScriptPrintsRowsOkAndErrorsAlike_InBothByteOrders) {
  const Outcome desktop = RunOn("desktop.db", false, kScript);
  EXPECT_EQ(desktop.output, kExpected);
  // The shell carries on after a failed statement, down to the script's last line, and reports the
  // failures through status 1 at the end.
  EXPECT_EQ(desktop.status, 1);
  const Outcome handheld = RunOn("handheld.db", true, kScript);
  EXPECT_EQ(handheld.output, desktop.output);
  EXPECT_EQ(handheld.status, 1);

  // Keep's one record: row id, null bitmap, then N = 0x01020304 in each file's own order.
  CNoxEnvironment env("Trimvantage", NoxFourCC("V318"), true);
  // Both calls share one environment, which outlives the database objects opened on it.
  const std::string little = KeepRecord(dir_.file("desktop.db"), false, &env);
  const std::string big = KeepRecord(dir_.file("handheld.db"), true, &env);
  // Skips two bytes of row id and two of null bitmap. 16909060 is 0x01020304, whose four different
  // bytes make any swap visible.
  EXPECT_EQ(little.substr(4), std::string("\x04\x03\x02\x01", 4));
  EXPECT_EQ(big.substr(4), std::string("\x01\x02\x03\x04", 4));
  // A row id below 256 has a zero high byte, first in the big-endian file and second in the
  // little-endian one. Row id 1, for instance, is 00 01 against 01 00, and the last check compares
  // the low bytes.
  EXPECT_EQ(big[0], 0);
  EXPECT_EQ(little[1], 0);
  EXPECT_EQ(big[1], little[0]);
}

TEST_F(NoxsqlTest, AScriptWithoutFailuresExitsZeroAndTheFileKeepsItsRows) {
  // The blank line, the comment, the indentation, the trailing blanks and the carriage return must
  // bring neither an answer nor an error: two statements, two OKs.
  const std::string create = "\n-- a comment\ncreate table T (ID int16 not null, Name varchar, primary key(ID))\n"
                             "   insert into T values (-1, 'minus one')   \r\n";
  for (bool handheld : {false, true}) {
    SCOPED_TRACE(handheld);
    const std::string file = handheld ? "h.db" : "d.db";
    Outcome first = RunOn(file, handheld, create);
    EXPECT_EQ(first.output, "OK\nOK\n");
    EXPECT_EQ(first.status, 0);
    // A second process must find the row of the first. The key -1 also checks signed comparison:
    // read as unsigned it would be 65535, sort above 2 and satisfy ID > 5. That last select
    // matches nothing and so prints nothing.
    Outcome again = RunOn(file, handheld, "insert into T values (2, 'two')\n.select T | | ID desc\n.select T | where ID > 5\n");
    EXPECT_EQ(again.output, "OK\n2|two\n-1|minus one\n");
    EXPECT_EQ(again.status, 0);
  }
}

// Computed fields print the numbers their records hold, before and after an alter rebuilds the
// records.
TEST_F(NoxsqlTest, ComputedFieldsPrintTheirNumbers) {
  // With Cal at 52.5, Dbl is 105 and Big is 1, as 52.5 > 50. The insert gives values for the two
  // stored fields alone. The empty parts in the first select mean no condition and no order; after
  // the alter, X follows as NULL.
  const std::string script =
      "create table T7(ID uint16 not null,Cal float,Dbl calculate default 'Cal * 2',"
      "Big condition default 'Cal > 50',primary key(ID))\n"
      "insert into T7 values(1,52.5)\n"
      ".select T7 | |\n"
      "alter table T7 add (X int16)\n"
      ".select T7\n";
  for (bool handheld : {false, true}) {
    SCOPED_TRACE(handheld);
    // One file per byte order, since creating T7 a second time in the same file would be refused.
    const Outcome outcome = RunOn(handheld ? "h7.db" : "d7.db", handheld, script);
    EXPECT_EQ(outcome.output, "OK\nOK\n1|52.5000|105.0000|1\nOK\n1|52.5000|105.0000|1|NULL\n");
    EXPECT_EQ(outcome.status, 0);
  }
}

TEST_F(NoxsqlTest, RenamesCopiesNotesAndPurges) {
  const std::string other = dir_.file("other.db");
  // Table names compare without regard to case, so renaming Fruit to fruit counts as the same
  // name. Copying Fruit under its own name works here because the target is another file. A .note
  // with text stores it, and without text prints it.
  const std::string script = "create table Food (ID uint16 not null, Name char(10), primary key(ID))\n"
                             "insert into Food values (1, 'PEAR')\n"
                             "insert into Food values (2, 'PLUM')\n"
                             ".delete Food | where ID = 2\n"
                             ".rename Food [Fruit]\n"
                             ".rename Fruit fruit\n"
                             ".copy Fruit Fruit2\n"
                             ".copy Fruit Fruit " + other + "\n"
                             ".copy Missing X\n"
                             ".note fruit we keep\n"
                             ".note\n"
                             ".purge\n"
                             ".tables\n"
                             ".select Fruit2\n"
                             ".schema-access Fruit\n";
  for (bool handheld : {false, true}) {
    SCOPED_TRACE(handheld);
    // Both passes copy to this one path. Without the removal the second would meet the Fruit table
    // of the first, written in the other byte order.
    std::remove(other.c_str());
    const Outcome outcome = RunOn(handheld ? "h.db" : "d.db", handheld, script);
    EXPECT_EQ(outcome.output,
              "OK\nOK\nOK\nOK\nOK\n"
              "ERR 1100: Function:NoxRenameTable,New Table Name is same with old name!\n"
              "OK\nOK\n"
              "ERR 1110: Function:GetRcdIDOfSchemaTbl,There is no correct table founded in the Database!\n"
              "OK\nfruit we keep\nOK\nFruit\nFruit2\n1|PEAR\n"
              "create table [Fruit] ( [ID]  int  not null  ,  [Name]  char(10)  ,  primary key ( [ID]  ) ) \n");
    EXPECT_EQ(outcome.status, 1);
    // The copy is opened with the same flag as its source, and holds PEAR without the deleted
    // PLUM.
    EXPECT_EQ(Run(std::string(handheld ? "--handheld " : "") + "'" + other + "'", ".select Fruit\n").output, "1|PEAR\n");
  }
}

// Failures that once printed their code alone: each names its cause, and no line of a failure
// goes without a text.
TEST_F(NoxsqlTest, EveryFailureCarriesItsSentence) {
  // Builds 129 comparisons, ID = 0 to ID = 128, one above the limit. They need 129 equals signs
  // and 128 ors, 257 operators; 128 comparisons need 128 + 127 = 255, which just fits.
  std::string manyOrs = ".select T | where ID = 0";
  for (int i = 1; i < 129; ++i) manyOrs += " or ID = " + std::to_string(i);
  // The 48-letter table name is one over the limit of 47. The unknown field is tried in an insert,
  // an update and a sort order, as each has its own path to the message.
  const std::string script = "create table T (ID uint16 not null, Name char(20), primary key(ID))\n"
                             "insert into T (ID, Nope) values (1, 'a')\n"
                             "update T set Nope = 1\n"
                             ".select T | | Nope\n"
                             "create table " + std::string(48, 'a') + " (ID uint16)\n"
                             ".copy T T\n"
                             "alter table T modify (Name null char(30))\n" +
                             manyOrs + "\n";
  const Outcome outcome = RunOn("sentences.db", false, script);
  EXPECT_EQ(outcome.output,
            "OK\n"
            "ERR 1110: Field [Nope] is not in table [T]!\n"
            "ERR 1110: Field [Nope] is not in table [T]!\n"
            "ERR 4110: Field [Nope] is not in table [T]!\n"
            "ERR 4130: Function:NoxParseCreateTable,TblName Cannot be longer than 47 Chars!\n"
            "ERR 1100: Function:NoxCopyTable,New Table Name is same with old name!\n"
            "ERR 9100: Function:NoxAlterTable,Modify One Field to another Length is Not support now!\n"
            "ERR 4000: Condition too long: at most 255 operators, 255 field uses and 255 values (128 comparisons "
            "joined by 'and' or 'or')!\n");
  EXPECT_EQ(outcome.status, 1);
}

// An answer that cannot be written ends the shell with a message and status 1: after a full
// output the statement whose answer was lost stays applied and no later line runs; with an output,
// input or error stream closed nothing runs, and the database file never takes the stream's place.
TEST_F(NoxsqlTest, AnAnswerThatCannotBeWrittenEndsTheShellWithAMessage) {
  // The table has to exist before the loop, because each case starts by emptying it.
  ASSERT_EQ(RunOn("w.db", false, "create table T (ID uint16 not null, primary key(ID))\n").output, "OK\n");
  // `message` is the exact text expected on standard error, and `rowsAfter` is what a later select
  // finds in the table.
  struct Case {
    const char* what;
    const char* redirections;
    const char* message;
    const char* rowsAfter;
  };
  // Writing to /dev/full fails for lack of space, after the first insert took effect: row 1 stays
  // and row 2 is not tried. A closed stream stops the shell before any statement, so the table
  // stays empty. With standard error closed there is nowhere to put a message, hence the empty
  // text.
  const Case cases[] = {
      {"full output", "> /dev/full", "noxsql: cannot write the answer to standard output: No space left on device\n",
       "1\n"},
      {"closed output", ">&-", "noxsql: standard input, output and error must be open\n", ""},
      {"closed input", "<&- > /dev/null", "noxsql: standard input, output and error must be open\n", ""},
      {"closed error", "> /dev/null 2>&-", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the row that the full-output case leaves, so that `rowsAfter` depends on the current
    // case alone.
    ASSERT_EQ(RunOn("w.db", false, ".delete T\n").output, "OK\n");
    const std::string input = dir_.file("lost.sql");
    std::ofstream(input) << "insert into T values (1)\ninsert into T values (2)\n";
    const std::string errors = dir_.file("errors.txt");
    std::remove(errors.c_str());
    // The error file is named first, so that closing standard error afterwards leaves it empty.
    const std::string command = std::string("'") + TV_NOXSQL_PATH + "' '" + dir_.file("w.db") + "' < '" + input +
                                "' 3> '" + errors + "' 2>&3 " + c.redirections;
    // Goes through std::system instead of Run, whose pipe would take standard output, the very
    // stream these cases redirect or close. The shell applies redirections from left to right, so
    // those of the case override the earlier ones.
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream in(errors);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, c.message);
    // A fresh run with working streams shows which inserts reached the file.
    const Outcome after = RunOn("w.db", false, ".select T\n");
    EXPECT_EQ(after.output, c.rowsAfter);
    EXPECT_EQ(after.status, 0);
  }
}

// A database name that holds a folder or a FIFO (itself or through a link) is refused, naming it,
// as pdbtool refuses such an output; a link to a database is followed. A file that does not open
// says which file and why.
TEST_F(NoxsqlTest, OnlyARegularFileIsADatabaseAndAFailedOpenSaysWhichAndWhy) {
  ASSERT_EQ(RunOn("real.db", false, "create table T (ID uint16 not null, primary key(ID))\n").status, 0);
  std::filesystem::create_symlink(dir_.file("real.db"), dir_.file("link.db"));
  const std::string fifo = dir_.file("fifo");
  // Opening a FIFO for reading normally waits for a writer, so a shell that opened it before
  // checking its kind could hang this test.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink(fifo, dir_.file("to-fifo"));
  std::filesystem::create_directory(dir_.file("folder"));
  // A regular file passes the check of its kind, so this one reaches the engine and is refused for
  // its contents, with the engine's own sentence in brackets.
  std::ofstream(dir_.file("junk.db")) << std::string(4096, 'x');
  const struct {
    const char* file;
    std::string output;
    int status;
  } cases[] = {
      {"folder", "ERR 1320: " + dir_.file("folder") + ": is a folder, not a file; nothing was written\n", 1},
      {"fifo", "ERR 1320: " + fifo + ": is not a regular file (a FIFO or a device, say); nothing was written\n", 1},
      {"to-fifo",
       "ERR 1320: " + dir_.file("to-fifo") + ": is not a regular file (a FIFO or a device, say); nothing was written\n",
       1},
      {"junk.db",
       "ERR 1320: " + dir_.file("junk.db") +
           ": not an engine database file, or damaged (Function:NoxUseDatabase,Open Database Error On the Palm Device!)\n",
       1},
      {"link.db", "T\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const Outcome outcome = RunOn(c.file, false, ".tables\n");
    EXPECT_EQ(outcome.output, c.output);
    EXPECT_EQ(outcome.status, c.status);
  }
  // A refusal must leave the path as it was, not replace the FIFO with a regular file. The link
  // must also still be a link after its database was used through it.
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  EXPECT_TRUE(std::filesystem::is_symlink(dir_.file("link.db")));
  // The target of a .copy is held to the same rule as the database on the command line, with the
  // same message.
  const Outcome copied = RunOn("link.db", false, ".copy T U " + dir_.file("to-fifo") + "\n");
  EXPECT_EQ(copied.output,
            "ERR 1320: " + dir_.file("to-fifo") + ": is not a regular file (a FIFO or a device, say); nothing was written\n");
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

// Status 2 marks a wrong command line, apart from the 1 of a failed statement. The first three
// calls give no file, an option without a file, and two files.
TEST_F(NoxsqlTest, ABadCommandLineIsRefused) {
  EXPECT_EQ(Run("", "").status, 2);
  EXPECT_EQ(Run("--handheld", "").status, 2);
  EXPECT_EQ(Run("'" + dir_.file("a.db") + "' '" + dir_.file("b.db") + "'", "").status, 2);
  // An option it does not know is not a database to create; --help lists the commands.
  const Outcome help = Run("--help", "");
  EXPECT_EQ(help.status, 0);
  for (const char* command : {"usage: noxsql [--handheld] DBFILE\n", "\n  .select TABLE | WHERE TEXT | ORDER TEXT",
                              "\n  .schema TABLE ", "\n  .copy TABLE NEWNAME [OTHERDB] ", "\n  .rename TABLE NEWNAME\n"}) {
    EXPECT_NE(help.output.find(command), std::string::npos) << command;
  }
  EXPECT_EQ(Run("--handheld -x", "").status, 2);
  // These relative names are looked up in the current directory, which the child inherits, so a
  // file created from a misread option would show up here.
  EXPECT_FALSE(std::filesystem::exists("--help"));
  EXPECT_FALSE(std::filesystem::exists("-x"));
}

}  // namespace
}  // namespace tv::test
