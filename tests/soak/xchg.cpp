// xchg: File/Export and File/Import of the desktop program without its windows, for the soak
// (tests/soak/soak.py), which runs them between syncs and kills them.
//
//   xchg export|import FOLDER [DATAFOLDER]
//   xchg start [DATAFOLDER]
//
// FOLDER and DATAFOLDER are Windows paths of the prefix (TRIMVANTAGE_PREFIX); DATAFOLDER is the
// program folder, C:\Program Files\Trimvantage when not given. The run starts as the program
// does (refused while a sync, an import or the program holds the data folder; a stopped import's
// placement finished or undone as the databases open; the recorded or first plan's daily
// database open) and then runs the exchange's own command as the menu does, with the clock's
// stamp; `start` ends after the start, as a program closed at once (the soak runs it before
// it edits the desktop's files, as the program would find them). It prints the message the program shows and ends 0 when the command succeeded, 1 when
// it did not or the start was refused, 2 for a bad command line. TRIMVANTAGE_END_AT="WriteFile N"
// ends it at its Nth write to a file of the desktop with the exit code of a process killed there,
// as it ends the sync hosts.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "desktop/data/DataManager.h"
#include "desktop/data/ProgramFiles.h"
#include "desktop/data/ProgramState.h"
#include "desktop/data/RecordLists.h"
#include "desktop/exchange/ExchangeCommands.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinTime.h"

namespace {

constexpr char kProgramFolder[] = "C:\\Program Files\\Trimvantage";

int Usage() {
  std::fprintf(stderr, "usage: xchg export|import FOLDER [DATAFOLDER]\n       xchg start [DATAFOLDER]\n");
  return 2;
}

void ArmProcessEndFromEnvironment() {
  std::string call;
  unsigned nth = 0;
  if (!win::EndAtFromEnvironment({"WriteFile"}, &call, &nth)) return;
  win::ArmFileFault(true, nth, win::FileFault::kEnd);
}

// The daily database the main window opens: the recorded plan's, else the first plan's.
void OpenCurrentPlan() {
  RecordedIds recorded;
  if (ReadCurrentUserAndPlan(&recorded) != KeyResult::kDone) recorded = RecordedIds{};
  std::vector<ProgramRec> plans;
  if (!datalayer::ReadPlans(0, plans)) return;
  for (const ProgramRec& plan : plans) {
    if (recorded.programId == 0 || plan.ProgramID == recorded.programId) {
      theDataManager.CurrentPlan = plan;
      break;
    }
  }
  if (theDataManager.CurrentPlan.ProgramID == 0) return;
  if (!theDataManager.ChangeDailyDatabase(DailyDatabaseName(theDataManager.CurrentPlan.ProgramID).c_str())) {
    std::fprintf(stderr, "xchg: %s\n", theDataManager.ErrorText);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const bool start = std::strcmp(argv[1], "start") == 0;
  const bool import = std::strcmp(argv[1], "import") == 0;
  if (!start && !import && std::strcmp(argv[1], "export") != 0) return Usage();
  const int folders = start ? 0 : 1;
  if (argc < 2 + folders || argc > 3 + folders) return Usage();
  const std::string folder = start ? "" : argv[2];
  if (!theDataManager.SetDataFolder(argc == 3 + folders ? argv[2 + folders] : kProgramFolder)) return Usage();
  ArmProcessEndFromEnvironment();

  if (theDataManager.DatabasesHeldElsewhere()) {
    std::fprintf(stderr, "xchg: %s\n", theDataManager.ErrorText);
    return 1;
  }
  if (theDataManager.OpenDatabases() != 0) {
    std::fprintf(stderr, "xchg: %s\n",
                 theDataManager.PlacementText.empty() ? theDataManager.ErrorText : theDataManager.PlacementText.c_str());
    return 1;
  }
  OpenCurrentPlan();
  if (start) return 0;

  if (IsDataFolder(theDataManager, folder)) {
    std::fprintf(stderr, "xchg: %s\n", kDataFolderRefusedText);
    return 1;
  }
  const auto stamp = static_cast<std::uint32_t>(win::Now());
  const ExchangeProgress progress = [](int) {};
  const ExchangeOutcome outcome = import ? ImportDatabases(theDataManager, folder, stamp, progress)
                                         : ExportDatabases(theDataManager, folder, progress);
  std::printf("%s\n", outcome.message.c_str());
  return outcome.succeeded ? 0 : 1;
}
