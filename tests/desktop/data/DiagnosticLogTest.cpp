// The diagnostic log: its file's name and place, header, line format, a fresh file per run,
// dropped messages, a log that cannot be created, and whole lines from concurrent writers.
#include "desktop/data/DiagnosticLog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChildProgram.h"
#include "tests/support/ScopedPrefix.h"

namespace {

// Each test writes through the one shared log object, closes it, then reads the file back from the
// prefix's drive_c folder and checks it line by line. Closing must come before reading, because it
// adds the "Log finished" line that the counts include. After a close, the next Instance() call
// starts a new file, so the fixture closes the log around each test to keep runs apart. The last
// two tests work as a pair: one starts a copy of this program as a child process, the other is
// what that child runs.
const std::string kSeparator(45, '=');
// The compile time in the header: __DATE__ and __TIME__.
const char kCompileTime[] = R"([A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2})";

// A file that can't be opened reads as an empty text, which SplitLines accepts as zero lines, so
// callers check the line count before indexing.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Lines ended by "\r\n"; false when the text has anything after its last line end.
bool SplitLines(const std::string& text, std::vector<std::string>* lines) {
  lines->clear();
  std::size_t start = 0;
  // For "a\r\nb\r\n" start goes 0, 3, 6 and ends at the text's size, giving true; for "a\r\nb" it
  // stops at 3 of 4, giving false.
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines->push_back(text.substr(start, end - start));
  }
  return start == text.size();
}

// The header writes the process id in lower case, while each line writes its thread id in upper
// case.
std::string Hex8(DWORD value, bool upper) {
  char text[16];
  std::snprintf(text, sizeof text, upper ? "%08X" : "%08x", value);
  return text;
}

// "hh:mm:ss(counter),thr 0xXXXXXXXX : " for a given time and thread.
std::string LinePattern(const std::string& time, DWORD thread) {
  // The result is a regular expression, hence the escaped parentheses. The time may be a pattern
  // itself, and the counter is matched as digits only.
  return time + R"(\([0-9]+\),thr 0x)" + Hex8(thread, true) + " : ";
}

class DiagnosticLogTest : public ::testing::Test {
 protected:
  // Each test starts a new run of the log in its own prefix, with no file there yet.
  void SetUp() override {
    // Instance() can itself create a file in the new prefix, so the removal has to follow the
    // close.
    CDiagnosticLog::Instance()->Close();
    std::filesystem::remove(LogFile());
  }
  // Runs before prefix_ is destroyed, so no open log outlives its folder.
  void TearDown() override { CDiagnosticLog::Instance()->Close(); }

  static std::string ProgramName() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    // readlink adds no terminator, which is why one byte was held back; a failed call yields an
    // empty name.
    path[length > 0 ? length : 0] = '\0';
    return std::filesystem::path(path).filename().string();
  }
  std::string LogFile() const { return prefix_.file("drive_c/" + ProgramName() + "_log.txt"); }
  // Closing the log is left to the caller, which must do it first to see the last line.
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    EXPECT_TRUE(SplitLines(ReadFile(LogFile()), &lines)) << "every line ends with CR LF";
    return lines;
  }

  tv::test::ScopedPrefix prefix_;
};

TEST_F(DiagnosticLogTest, FileAtTheDriveRootWithHeaderAndLineFormat) {
  char path[MAX_PATH];
  ASSERT_TRUE(CDiagnosticLog::BuildLogFilePath(path, sizeof path));
  EXPECT_EQ(std::string(path), "C:\\" + ProgramName() + "_log.txt") << "no extension: the suffix is appended";
  // "C:\" and "_log.txt" alone take 11 characters, so 8 bytes are too few for any program name.
  char tiny[8];
  EXPECT_FALSE(CDiagnosticLog::BuildLogFilePath(tiny, sizeof tiny));

  {
    // Set before Instance(), since the header is stamped on opening. The one-digit day, month,
    // hour and milliseconds show the zero padding.
    tv::test::ScopedClock clock(tv::test::MakeLocalTime(2026, 3, 7, 9, 5, 4, 7));
    CDiagnosticLog* log = CDiagnosticLog::Instance();
    ASSERT_TRUE(log->IsOpen());
    EXPECT_EQ(CDiagnosticLog::Instance(), log);
    // The percent signs sit in an argument, so they must reach the file unformatted; WriteLine
    // below must keep its own percent sign likewise.
    CDiagnosticLog::Printf(log, "%s", "Error: 100% sure, %s %d");
    CDiagnosticLog::Printf(log, "code %u in '%s'", 1230u, "DailyDiet");
    log->WriteLine("plain 50%");
    CDiagnosticLog::Printf(log, "%s", std::string(CDiagnosticLog::kLineCapacity, 'm').c_str());  // message too long
    // The message alone would fit, but the line's head takes at least 29 characters and the line
    // end 2, which is more than the 30 left.
    log->WriteLine(std::string(CDiagnosticLog::kLineCapacity - 30, 'l').c_str());                 // line too long
    CDiagnosticLog::Printf(nullptr, "%s", "no log");
    log->Close();
    EXPECT_FALSE(log->IsOpen());
    // Goes through the kept pointer, because Instance() would open a new run here.
    log->WriteLine("after close");
  }

  char program[MAX_PATH];
  GetModuleFileNameA(nullptr, program, sizeof program);
  const std::vector<std::string> lines = LogLines();
  // Separator, header, the three messages that fit and "Log finished": an overlong message is
  // dropped whole, not cut.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], kSeparator);
  const std::string started = "Log is started on 07.03.2026, at 09:05:04:007, executable: " + std::string(program) +
                              " (ProcID: 0x" + Hex8(GetCurrentProcessId(), false) + "), compile time : ";
  EXPECT_EQ(lines[1].substr(0, started.size()), started);
  EXPECT_TRUE(std::regex_match(lines[1].substr(started.size()), std::regex(kCompileTime))) << lines[1];

  const std::string line = LinePattern("09:05:04", GetCurrentThreadId());
  const char* messages[] = {"Error: 100% sure, %s %d", "code 1230 in 'DailyDiet'", "plain 50%", "Log finished"};
  // Each line is split at its known message, so the head must match the pattern in full with
  // nothing extra between them.
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(std::regex_match(lines[2 + i].substr(0, lines[2 + i].size() - std::strlen(messages[i])),
                                 std::regex(line)))
        << lines[2 + i];
    EXPECT_TRUE(lines[2 + i].ends_with(messages[i])) << lines[2 + i];
  }
}

TEST_F(DiagnosticLogTest, EachRunStartsTheFileAfresh) {
  {
    // The inner scope closes the stream, so the stale text is on disk before the log opens.
    std::ofstream stale(LogFile(), std::ios::binary);
    stale << "left by an old run\r\n";
  }
  CDiagnosticLog::Printf(CDiagnosticLog::Instance(), "%s", "first run");
  CDiagnosticLog::Instance()->Close();
  CDiagnosticLog::Printf(CDiagnosticLog::Instance(), "%s", "second run");
  CDiagnosticLog::Instance()->Close();

  const std::vector<std::string> lines = LogLines();
  // Separator, header, one message and the closing line: neither the stale text nor the first run
  // survives.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], kSeparator);
  EXPECT_TRUE(lines[2].ends_with(" : second run")) << lines[2];
  EXPECT_TRUE(lines[3].ends_with(" : Log finished")) << lines[3];
}

TEST_F(DiagnosticLogTest, ALogThatCannotBeCreatedDropsMessagesAndTriesAgain) {
  std::filesystem::create_directory(LogFile());  // a folder where the file should go
  CDiagnosticLog* log = CDiagnosticLog::Instance();
  // Instance() still hands out an object when opening fails, so callers can write without
  // checking.
  EXPECT_FALSE(log->IsOpen());
  CDiagnosticLog::Printf(log, "%s", "dropped");
  log->WriteLine("dropped too");

  std::filesystem::remove(LogFile());
  // Calling Instance() again is what retries the opening; the object stays the same, as the check
  // through the old pointer shows.
  CDiagnosticLog::Printf(CDiagnosticLog::Instance(), "%s", "kept");
  EXPECT_TRUE(log->IsOpen());
  log->Close();
  const std::vector<std::string> lines = LogLines();
  // The two dropped messages were not held back for later, or there would be six lines.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_TRUE(lines[2].ends_with(" : kept")) << lines[2];
}

TEST_F(DiagnosticLogTest, ConcurrentWritersNeverInterleaveInsideALine) {
  CDiagnosticLog* log = CDiagnosticLog::Instance();
  constexpr int kLinesPerThread = 400;
  // One repeated letter per thread makes any mixing inside a line break the text comparison below.
  const std::string texts[2] = {std::string(300, 'a'), std::string(300, 'b')};
  // Each thread fills only its own slot, and the slots are read after both joins, so no lock is
  // needed.
  DWORD threadIds[2] = {};
  auto writer = [&](int which) {
    threadIds[which] = GetCurrentThreadId();
    for (int i = 0; i < kLinesPerThread; ++i) CDiagnosticLog::Printf(log, "%s %d", texts[which].c_str(), i);
  };
  std::thread first(writer, 0), second(writer, 1);
  first.join();
  second.join();
  log->Close();

  const std::vector<std::string> lines = LogLines();
  // The separator and header, 800 messages and the closing line make 803; a lost message shows
  // here.
  ASSERT_EQ(lines.size(), 2u + 2 * kLinesPerThread + 1);
  const std::regex heads[2] = {std::regex(LinePattern("[0-9]{2}:[0-9]{2}:[0-9]{2}", threadIds[0])),
                                std::regex(LinePattern("[0-9]{2}:[0-9]{2}:[0-9]{2}", threadIds[1]))};
  int next[2] = {0, 0};
  for (std::size_t i = 2; i + 1 < lines.size(); ++i) {
    const std::string& text = lines[i];
    const int which = text.find(texts[0]) != std::string::npos ? 0 : 1;
    // Lines of the two threads may alternate freely, but each thread's own numbers must rise by
    // one from 0.
    const std::string expected = texts[which] + " " + std::to_string(next[which]++);
    ASSERT_TRUE(text.ends_with(" : " + expected)) << text;
    // Ties the text to the id of the thread that wrote it.
    ASSERT_TRUE(std::regex_match(text.substr(0, text.size() - expected.size()), heads[which])) << text;
  }
  EXPECT_EQ(next[0], kLinesPerThread);
  EXPECT_EQ(next[1], kLinesPerThread);
}

// Runs a copy of this test program as "C:\Program Files\Trimvantage\Trimvantage.exe" of the
// prefix, which logs one message and exits; answers its exit status. The child gets this test's
// prefix whatever prefix the caller's environment names.
int RunInstalledCopy(const tv::test::ScopedPrefix& prefix, const std::string& program, const std::string& text) {
  // The filter keeps the copy from running the process test, which would start further copies.
  return tv::test::RunProgram(program, {"--gtest_filter=DiagnosticLogChild.*"},
                              {{"TRIMVANTAGE_PREFIX", prefix.path()}, {"TV_LOG_CHILD_TEXT", text}}, prefix.path())
      .exitCode;
}

TEST(DiagnosticLogChild, WritesOneMessageAndExits) {
  // Without the variable this is an ordinary run of the whole program, and the test skips itself.
  const char* text = std::getenv("TV_LOG_CHILD_TEXT");
  if (!text) GTEST_SKIP() << "run by DiagnosticLogProcess";
  CDiagnosticLog::Printf(CDiagnosticLog::Instance(), "%s", text);  // "Log finished" comes at exit
}

TEST(DiagnosticLogProcess, AnInstalledProgramLogsByItsNameAndASecondRunReplacesTheFirst) {
  tv::test::ScopedPrefix prefix;
  const std::string folder = prefix.file("drive_c/Program Files/Trimvantage");
  std::filesystem::create_directories(folder);
  const std::string program = folder + "/Trimvantage.exe";
  std::filesystem::copy_file("/proc/self/exe", program);
  // Added explicitly, since the copy must be executable to be started.
  std::filesystem::permissions(program, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);

  ASSERT_EQ(RunInstalledCopy(prefix, program, "first run"), 0);
  ASSERT_EQ(RunInstalledCopy(prefix, program, "second run"), 0);

  std::vector<std::string> lines;
  // Here the program name has an extension, and "_log.txt" takes the place of ".exe" instead of
  // following it.
  ASSERT_TRUE(SplitLines(ReadFile(prefix.file("drive_c/Trimvantage_log.txt")), &lines));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], kSeparator);
  EXPECT_NE(lines[1].find(", executable: C:\\Program Files\\Trimvantage\\Trimvantage.exe (ProcID: 0x"),
            std::string::npos)
      << lines[1];
  EXPECT_TRUE(lines[2].ends_with(" : second run")) << lines[2];
  EXPECT_TRUE(lines[3].ends_with(" : Log finished")) << lines[3];
}

}  // namespace
