// The conduit's entry points other than the run: the result codes of the information and
// configuration calls, the configuration dialog answered as a user would (which action, which
// conflict rule, what reaches the record and the settings), its pictures, help and layout; and
// the built library itself, loaded as the host loads it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "conduit/ConduitInfo.h"
#include "conduit/ConduitSettings.h"
#include "conduit/ConduitTemplates.h"
#include "desktop/sync/TableMerge.h"
#include "platform/mfc/Bitmap.h"
#include "platform/mfc/Colors.h"
#include "platform/mfc/GdiInternals.h"
#include "platform/mfc/TestDriver.h"
#include "platform/mfc/WndInternals.h"
#include "tests/conduit/InstallFolder.h"
#include "tests/support/ScopedEnv.h"

#ifdef TV_CONDUIT_LIBRARY
// The forked child that loads the library has lost the parent's threads, whose memory the leak
// check at its exit could not scan; the parent's own check covers the same allocations.
static bool inLibraryProbe = false;
// LeakSanitizer calls this hook before its check at exit, and a nonzero answer turns the check
// off. The flag is set only in the forked child, so the parent process is still checked.
extern "C" int __lsan_is_turned_off() { return inLibraryProbe ? 1 : 0; }
#endif

namespace tv::test {
namespace {

using mfc::test::DialogRobot;
using mfc::test::Driver;

// The permanent type stays kSyncFast whatever is asked for, so a dialog that opens on another
// action must have taken it from the temporary or the new type. The version is left at its
// default, and a test that wants a refused record changes it afterwards.
CfgConduitInfo RecordFor(DWORD temporarySyncType) {
  CfgConduitInfo record;
  record.creator = 0x54524D56;
  record.userId = 7;
  std::strcpy(record.userName, "Ann");
  std::strcpy(record.path, "C:\\Palm\\Ann");
  record.permanentSyncType = kSyncFast;
  record.temporarySyncType = temporarySyncType;
  record.newSyncType = temporarySyncType;
  // Zero is neither of the values that OK stores (1 or 2), so a preference that was never written
  // shows up in the tests.
  record.preference = 0;
  return record;
}

// Compares every byte, including padding and whatever follows the terminators in the two strings.
// It therefore suits a record and its own earlier copy, not two records that were filled
// separately.
bool SameBytes(const CfgConduitInfo& a, const CfgConduitInfo& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(ConduitEntry, NameVersionAndInformationResultCodes) {
  InstallFolder install;
  char name[64] = {};
  EXPECT_EQ(ConduitName(name, sizeof name), 0);
  EXPECT_STREQ(name, "Trimvantage");
  // A size of zero leaves no room even for the terminator, and the call reports that as -1.
  EXPECT_EQ(ConduitName(name, 0), -1);
  EXPECT_EQ(kConduitVersion, 258u);

  ConduitRequestInfo request;
  ConduitRequestInfo shortRequest;
  // Each altered request differs from the accepted one in a single field, so the refusal can only
  // come from that field.
  shortRequest.size = 76;
  ConduitRequestInfo laterRequest;
  laterRequest.version = 2;
  const struct {
    const char* what;
    int type;
    void* input;
    // False here, or in sizeGiven, passes a null pointer for that argument. The other arguments of
    // such a row stay valid, so each row breaks one condition and its result code identifies the
    // check that caught it.
    bool output;
    DWORD size;
    bool sizeGiven;
    long result;
    std::string text;  // what the name query wrote
    DWORD value;       // what a 32-bit query wrote
  } cases[] = {
      {"name", kInfoName, &request, true, 256, true, kConduitOk, "Trimvantage", 0},
      {"request of size 76", kInfoName, &shortRequest, true, 256, true, kBadInputRecord, "", 0},
      {"request of version 2", kInfoName, &laterRequest, true, 256, true, kBadInputRecord, "", 0},
      {"no request", kInfoName, nullptr, true, 256, true, kNoInputRecord, "", 0},
      {"no room for the name", kInfoName, &request, true, 1, true, kNameNotLoaded, "", 0},
      {"no output buffer", kInfoName, &request, false, 256, true, kNoOutputBuffer, "", 0},
      {"no output size", kInfoName, &request, true, 256, false, kNoOutputSize, "", 0},
      {"default action", kInfoDefaultAction, nullptr, true, 4, true, kConduitOk, "", 0x10000000},
      {"default action into 8 bytes", kInfoDefaultAction, nullptr, true, 8, true, kWrongOutputSize, "", 0},
      {"class library version", kInfoClassLibraryVersion, nullptr, true, 4, true, kConduitOk, "", 0},
      {"class library version into 2 bytes", kInfoClassLibraryVersion, nullptr, true, 2, true, kWrongOutputSize, "", 0},
      {"unknown type", 3, &request, true, 256, true, kUnknownInfoType, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    char output[256];
    std::memset(output, 0, sizeof output);
    // A name query starts from zeros, so one that writes nothing reads back as the empty text its
    // row expects. A 32-bit query starts from 0xAB bytes, so the class library version's expected
    // 0 proves that the value was really written.
    if (c.type != kInfoName) std::memset(output, 0xAB, sizeof output);
    // The call takes the size through a pointer and the table is const, so each row passes its own
    // copy.
    DWORD size = c.size;
    EXPECT_EQ(ConduitInfo(c.type, c.input, c.output ? output : nullptr, c.sizeGiven ? &size : nullptr), c.result);
    if (c.type == kInfoName) {
      EXPECT_EQ(std::string(output), c.text);
    } else if (c.result == kConduitOk) {
      DWORD value = 0;
      // Copied out bytewise because a char array need not be aligned for a DWORD.
      std::memcpy(&value, output, sizeof value);
      EXPECT_EQ(value, c.value);
      // A DWORD fills bytes 0 to 3, so byte 4 is the first one that must still hold the fill
      // pattern.
      EXPECT_EQ(static_cast<unsigned char>(output[4]), 0xAB) << "nothing written past the value";
    }
  }
}

TEST(ConduitEntry, ConfigurationRecordIsCheckedBeforeAnyDialog) {
  InstallFolder install;
  Driver driver;
  CfgConduitInfo record = RecordFor(kSyncFast);
  CfgConduitInfo laterRecord = RecordFor(kSyncFast);
  laterRecord.version = 2;
  // The accepted combination is type 0 with size 352 and an unchanged version. Each row departs
  // from it in one point: for example, size 356 with everything else right gives kWrongRecordSize.
  const struct {
    const char* what;
    int type;
    CfgConduitInfo* record;
    DWORD size;
    bool sizeGiven;
    long result;
  } cases[] = {
      {"no record", 0, nullptr, 352, true, kNoInputRecord},
      {"no size", 0, &record, 352, false, kNoSizeGiven},
      {"size 356", 0, &record, 356, true, kWrongRecordSize},
      {"configuration type 1", 1, &record, 352, true, kUnknownConfigType},
      {"record version 2", 0, &laterRecord, 352, true, kWrongRecordVersion},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CfgConduitInfo before = record;
    DWORD size = c.size;
    EXPECT_EQ(ConduitConfigure(c.type, c.record, c.sizeGiven ? &size : nullptr), c.result);
    EXPECT_TRUE(SameBytes(record, before));
  }
  // The streamed message is evaluated only when the expectation fails, so front() is never called
  // on an empty list. The same holds wherever this pattern recurs below.
  EXPECT_TRUE(driver.Errors().empty()) << "no dialog opened: " << driver.Errors().front();
  EXPECT_EQ(ConduitConfigureOld(nullptr), kNoInputRecord);
}

// Runs the configuration dialog on the record under the script; the answer of CfgConduit.
long Configure(Driver& driver, CfgConduitInfo& record, const std::function<void(DialogRobot&)>& script) {
  // The script has to be queued first, because ConduitConfigure returns only once the dialog has
  // been answered. For the same reason a script must end by clicking OK or Cancel.
  driver.QueueDialog(script);
  DWORD size = sizeof record;
  const long result = ConduitConfigure(0, &record, &size);
  EXPECT_TRUE(driver.Errors().empty()) << driver.Errors().front();
  return result;
}

// IsDlgButtonChecked can also return 2 for the indeterminate state, which does not count as
// checked here.
bool Checked(DialogRobot& r, int id) { return r.Dialog().IsDlgButtonChecked(id) == 1; }
bool Enabled(DialogRobot& r, int id) { return r.Dialog().GetDlgItem(id)->IsWindowEnabled(); }

TEST(ConduitConfigDialog, HandheldOverwritesDesktopIsShownWithoutConflictChoiceAndSavesNothing) {
  InstallFolder install;
  // This changes the setting in memory only: the test ends by finding no settings file. It also
  // gives the greyed radios a rule to show, since "1" selects kConflictPalmToPc.
  SetSetting(kConflictResolutionKey, "1");
  Driver driver;
  CfgConduitInfo record = RecordFor(kSyncHandheldToDesktop);
  const CfgConduitInfo before = record;
  EXPECT_EQ(Configure(driver, record,
                      [](DialogRobot& r) {
                        std::string caption;
                        r.Dialog().GetWindowText(caption);
                        EXPECT_EQ(caption, "Trimvantage");
                        for (int id : {kActionSynchronize, kActionDesktopOverwrites, kActionNothing})
                          EXPECT_FALSE(Checked(r, id)) << id;
                        EXPECT_TRUE(Checked(r, kActionHandheldOverwrites));
                        for (int id : {kConflictPcToPalm, kConflictPalmToPc, kConflictNothing})
                          EXPECT_FALSE(Enabled(r, id)) << id;
                        EXPECT_TRUE(Checked(r, kConflictPalmToPc)) << "the rule in force, greyed";
                        r.Click(IDCANCEL);
                      }),
            kConduitOk);
  EXPECT_TRUE(SameBytes(record, before)) << "Cancel leaves the record as it was";
  // Read gives this text for a file that does not exist. Opening on an overwrite action must not
  // create the settings file, whereas opening on Synchronize does so even when cancelled, as the
  // next test shows.
  EXPECT_EQ(install.Read(kConduitSettingsFile), "<missing>");
}

TEST(ConduitConfigDialog, OpeningOnSynchronizeSavesTheSettingsFile) {
  InstallFolder install;
  SetSetting(kConflictResolutionKey, "1");
  Driver driver;
  // A slow sync is shown as Synchronize too, although its value differs from kSyncFast. Cancel
  // must keep that distinction, so the record still says kSyncSlow at the end.
  CfgConduitInfo record = RecordFor(kSyncSlow);
  Configure(driver, record, [](DialogRobot& r) {
    EXPECT_TRUE(Checked(r, kActionSynchronize));
    r.Click(IDCANCEL);
  });
  // A saved line is the key, a spaced equals sign, the value, and then a space before the line
  // break.
  EXPECT_EQ(install.Read(kConduitSettingsFile), "ConflictResolutionType = 1 \n");
  EXPECT_EQ(record.newSyncType, kSyncSlow) << "untouched by Cancel";
}

TEST(ConduitConfigDialog, ConflictRadioShowsTheRuleTheRunWillUse) {
  InstallFolder install;
  const struct {
    const char* stored;  // null: no key
    int shown;
    int rule;  // the run's rule, before and after the dialog
  } cases[] = {{nullptr, kConflictNothing, kConflictNeither},   {"0", kConflictPcToPalm, kConflictDesktopWins},
               {"1", kConflictPalmToPc, kConflictHandheldWins}, {"2", kConflictNothing, kConflictNeither},
               {"5", kConflictNothing, kConflictNeither},       {"x", kConflictNothing, kConflictNeither}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "no key");
    // Clears what the OK of the row before stored; otherwise a row could pass on its predecessor's
    // rule.
    FreeSettings();
    if (c.stored) SetSetting(kConflictResolutionKey, c.stored);
    Driver driver;
    CfgConduitInfo record = RecordFor(kSyncFast);
    Configure(driver, record, [&](DialogRobot& r) {
      for (int id : {kConflictPcToPalm, kConflictPalmToPc, kConflictNothing}) {
        EXPECT_TRUE(Enabled(r, id));
        EXPECT_EQ(Checked(r, id), id == c.shown) << id;
      }
      // OK stores the rule that the radios show. A stored "5" is shown as kConflictNothing, so
      // confirming it must still leave the run with kConflictNeither.
      r.Click(IDOK);
    });
    // Confirming what the dialog showed keeps the run's rule.
    EXPECT_EQ(ConflictRuleFromSettings(), c.rule);
  }
}

// Every row starts from the stored rule "1", so "0" or "2" afterwards proves a write. In the
// overwrite and do-nothing rows, "1" proves that the rule was left alone.
TEST(ConduitConfigDialog, OkWritesTheChosenActionRuleAndPreference) {
  InstallFolder install;
  const struct {
    const char* what;
    DWORD shown;
    // Clicked in this order, which matters: the conflict radios are enabled only under
    // Synchronize. The row opening on kSyncHandheldToDesktop must choose the action before the
    // rule. The desktop-overwrites row picks PC to Palm first and then leaves Synchronize, so that
    // choice is dropped and "1" remains.
    std::vector<int> clicks;
    DWORD newSyncType;
    const char* conflict;  // the setting afterwards
    // OK stores 1 when the set-as-default box was ticked and 2 when it was not.
    DWORD preference;
  } cases[] = {
      {"synchronise, Palm to PC", kSyncFast, {kConflictPalmToPc}, kSyncFast, "1", 2},
      {"synchronise, PC to Palm, as default", kSyncHandheldToDesktop, {kActionSynchronize, kConflictPcToPalm, kSetAsDefault},
       kSyncFast, "0", 1},
      {"synchronise, do nothing", kSyncFast, {kConflictNothing}, kSyncFast, "2", 2},
      {"desktop overwrites handheld", kSyncFast, {kConflictPcToPalm, kActionDesktopOverwrites}, kSyncDesktopToHandheld, "1", 2},
      {"handheld overwrites desktop", kSyncDesktopToHandheld, {kActionHandheldOverwrites}, kSyncHandheldToDesktop, "1", 2},
      {"do nothing, as default", kSyncFast, {kActionNothing, kSetAsDefault}, kSyncDoNothing, "1", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FreeSettings();
    SetSetting(kConflictResolutionKey, "1");
    Driver driver;
    CfgConduitInfo record = RecordFor(c.shown);
    Configure(driver, record, [&](DialogRobot& r) {
      for (int id : c.clicks) r.Click(id);
      r.Click(IDOK);
    });
    EXPECT_EQ(record.newSyncType, c.newSyncType);
    EXPECT_EQ(record.preference, c.preference);
    // The temporary type is input only: it decides what the dialog opens on, while the answer goes
    // to newSyncType.
    EXPECT_EQ(record.temporarySyncType, c.shown);
    EXPECT_EQ(GetSetting(kConflictResolutionKey), c.conflict);
  }
}

TEST(ConduitConfigDialog, ActionChoiceEnablesTheConflictRadiosOnlyForSynchronize) {
  InstallFolder install;
  Driver driver;
  CfgConduitInfo record = RecordFor(kSyncFast);
  Configure(driver, record, [](DialogRobot& r) {
    const int conflicts[] = {kConflictPcToPalm, kConflictPalmToPc, kConflictNothing};
    // Synchronize is visited twice, each time after an action that disables the radios, so the
    // test covers both switching them off and switching them on again.
    for (int action : {kActionDesktopOverwrites, kActionSynchronize, kActionNothing, kActionHandheldOverwrites,
                       kActionSynchronize}) {
      r.Click(action);
      EXPECT_TRUE(Checked(r, action));
      for (int id : conflicts) EXPECT_EQ(Enabled(r, id), action == kActionSynchronize) << action << " " << id;
    }
    r.Click(IDCANCEL);
  });
}

TEST(ConduitConfigDialog, OlderFormTakesItsSyncTypeAtByte520AndKeepsTheAnswerToItself) {
  InstallFolder install;
  Driver driver;
  // The buffer must reach beyond the four bytes at offset 520. The 0xEE filler means that a sync
  // type read from elsewhere would not match a real one, and that a stray write would show in the
  // final comparison.
  std::vector<unsigned char> old(600, 0xEE);
  const DWORD syncType = kSyncHandheldToDesktop;
  std::memcpy(old.data() + kOldPreferenceSyncTypeOffset, &syncType, sizeof syncType);
  const std::vector<unsigned char> before = old;
  driver.QueueDialog([](DialogRobot& r) {
    EXPECT_TRUE(Checked(r, kActionHandheldOverwrites));
    // The answer differs from the type passed in, so a dialog that wrote it back would change the
    // buffer and fail the last check.
    r.Click(kActionDesktopOverwrites);
    r.Click(IDOK);
  });
  EXPECT_EQ(ConduitConfigureOld(old.data()), kConduitOk);
  EXPECT_TRUE(driver.Errors().empty());
  EXPECT_EQ(old, before);
}

TEST(ConduitConfigDialog, HelpButtonAndF1AskForTheConduitTopic) {
  InstallFolder install;
  // The list of requests is shared by the whole process, so earlier entries would spoil the count
  // of two: one from the button and one from F1.
  mfc::HelpRequests().clear();
  Driver driver;
  CfgConduitInfo record = RecordFor(kSyncFast);
  Configure(driver, record, [](DialogRobot& r) {
    r.Click(kHelpButton);
    r.PressKey(VK_F1);
    r.Click(IDCANCEL);
  });
  ASSERT_EQ(mfc::HelpRequests().size(), 2u);
  for (const mfc::HelpRequest& request : mfc::HelpRequests()) {
    const std::string suffix = "\\hotsync.hlp";
    // Only the end of the path is compared, since the folder in front of it depends on the
    // installation.
    EXPECT_EQ(request.file.substr(request.file.size() - suffix.size()), suffix) << request.file;
    EXPECT_EQ(request.command, HELP_CONTEXT);
    EXPECT_EQ(request.data, 131471u);
  }
}

TEST(ConduitConfigDialog, PicturesShowTheButtonFaceAndTheLayoutFits) {
  InstallFolder install;
  Driver driver;
  CfgConduitInfo record = RecordFor(kSyncFast);
  Configure(driver, record, [&](DialogRobot& r) {
    std::vector<CRect> pictures;
    for (int i = 0; i < kActionPictureCount; ++i) {
      const int id = kFirstActionPicture + i;
      // The cast gives null if the control is not backed by a label, and the next line then ends
      // the script before the pointer is used.
      auto* label = qobject_cast<QLabel*>(r.Dialog().GetDlgItem(id)->GetWidget());
      ASSERT_NE(label, nullptr);
      const QImage shown = label->pixmap().toImage();
      ASSERT_FALSE(shown.isNull()) << id;
      // The corner pixel belongs to the picture's background, which is recoloured to the current
      // button face colour when the picture is loaded into the dialog.
      EXPECT_EQ(shown.pixelColor(0, 0), mfc::ToQColor(GetSysColor(COLOR_BTNFACE))) << "light grey shown as the face";
      // Images of different formats compare as unequal whatever they show. Converting the resource
      // to the shown format first makes the inequality depend on the recoloured pixels.
      EXPECT_NE(shown, mfc::LoadBitmapResource(kFirstActionBitmap + static_cast<UINT>(i)).convertToFormat(shown.format()));
    }
    EXPECT_TRUE(Driver::ClippedTexts(r.Dialog()).empty()) << Driver::ClippedTexts(r.Dialog()).front();
    // No two controls overlap, except a group box with what it holds.
    std::vector<std::pair<int, CRect>> placed;
    for (const ControlTemplate& c : FindDialogTemplate(kConfigTemplate)->controls) {
      // A group box surrounds its controls by design, so it is neither checked nor recorded.
      if (c.windowClass == WC_BUTTON && (c.style & BS_TYPEMASK) == BS_GROUPBOX) continue;
      CRect rect;
      r.Dialog().GetDlgItem(c.id)->GetWindowRect(&rect);
      for (const auto& [other, otherRect] : placed) {
        // The right and bottom edges are exclusive, so touching counts as apart: a control ending
        // at 100 and another starting at 100 do not overlap.
        const bool apart = rect.right <= otherRect.left || otherRect.right <= rect.left ||
                           rect.bottom <= otherRect.top || otherRect.bottom <= rect.top;
        EXPECT_TRUE(apart) << c.id << " overlaps " << other;
      }
      // Controls numbered -1 share that id, and GetDlgItem cannot tell them apart. Recording one
      // would make the next appear to lie on top of it, so they are only compared with the
      // controls placed before.
      if (c.id != -1) placed.emplace_back(c.id, rect);
    }
    // Saves a picture for viewing only when the variable names an output path; the test result
    // does not depend on it.
    if (const char* out = std::getenv("TV_CONDUIT_PNG")) Driver::SaveWindowPng(r.Dialog(), out);
    r.Click(IDCANCEL);
  });
}

TEST(ConduitProgressWindow, ShowsItsCaptionTextsAndBarWithoutCuttingThem) {
  // The window is modeless and its procedure handles nothing, so the caption and layout come from
  // the template alone. The test must destroy the window itself at the end.
  HWND window = CreateDialog(nullptr, MAKEINTRESOURCE(kProgressTemplate), nullptr,
                             [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; });
  ASSERT_NE(window, nullptr);
  CWnd* wnd = CWnd::FromHandle(window);
  EXPECT_TRUE(wnd->IsWindowVisible());
  std::string caption;
  wnd->GetWindowText(caption);
  EXPECT_EQ(caption, "Trimvantage HotSync Monitor");
  // A long status text with a five-digit number is set before the clipping check below, so that
  // the check measures a demanding case rather than the template's initial text.
  EXPECT_TRUE(SetDlgItemText(window, kProgressStatus, "Downloading Palm database 'DailyDB65535'..."));
  // PBM_SETPOS returns the previous position, hence 0 here, and the following query reads back the
  // new 40.
  EXPECT_EQ(SendDlgItemMessage(window, kProgressBar, PBM_SETPOS, 40, 0), 0);
  EXPECT_EQ(SendDlgItemMessage(window, kProgressBar, PBM_GETPOS, 0, 0), 40);
  EXPECT_TRUE(Driver::ClippedTexts(*wnd).empty()) << Driver::ClippedTexts(*wnd).front();
  if (const char* out = std::getenv("TV_PROGRESS_PNG")) Driver::SaveWindowPng(*wnd, out);
  EXPECT_TRUE(DestroyWindow(window));
}

#ifdef TV_CONDUIT_LIBRARY
// In a child process, since the library cannot be unloaded once loaded (and its unload is
// what writes the settings back): loads it as the host does, resolves the six entry points and
// asks name and version; exits 0 when all answered as they should.
[[noreturn]] void LoadLibraryAndAsk() {
  // Must be set before any exit below, since the leak check runs during exit. Each failing step
  // has its own exit code, from 2 to 4, and prints its reason to stderr.
  inLibraryProbe = true;
  void* library = dlopen(TV_CONDUIT_LIBRARY, RTLD_LAZY | RTLD_LOCAL);
  if (!library) {
    fprintf(stderr, "dlopen: %s\n", dlerror());
    std::exit(2);
  }
  for (const char* name : {"OpenConduit", "GetConduitName", "GetConduitVersion", "GetConduitInfo", "CfgConduit",
                           "ConfigureConduit"}) {
    if (!dlsym(library, name)) {
      fprintf(stderr, "missing export %s\n", name);
      std::exit(3);
    }
  }
  auto version = reinterpret_cast<GetConduitVersionFn>(dlsym(library, "GetConduitVersion"));
  auto getName = reinterpret_cast<GetConduitNameFn>(dlsym(library, "GetConduitName"));
  char name[64] = {};
  if (version() != 258 || getName(name, sizeof name) != 0 || std::string(name) != "Trimvantage") {
    fprintf(stderr, "version %u, name '%s'\n", static_cast<unsigned>(version()), name);
    std::exit(4);
  }
  // A normal exit runs the library's termination code, which writes the settings back; _exit would
  // skip it and the parent would find the file unchanged.
  std::exit(0);
}

TEST(ConduitLibrary, LoadsAnswersItsNameAndVersionAndWritesItsSettingsBackWhenUnloaded) {
  // In the fast style the child is forked at the EXPECT_EXIT line and inherits the folder and
  // environment prepared here. The threadsafe style would run the test again from its start in a
  // new process, with its own setup.
  GTEST_FLAG_SET(death_test_style, "fast");
  InstallFolder install;
  // The library's own copy of the platform finds the machine through the environment.
  ScopedEnv machine("TRIMVANTAGE_PREFIX", install.prefix().path().c_str());
  // The input is deliberately untidy, so the rewritten file proves that it was parsed and saved.
  // Leading spaces and the text from the dollar sign on disappear, and "a=b=c" keeps only what
  // lies between the first two equals signs.
  install.Write(kConduitSettingsFile, "   ConflictResolutionType = 1    $ the handheld wins\na=b=c\n");
  EXPECT_EXIT(LoadLibraryAndAsk(), testing::ExitedWithCode(0), "");
  EXPECT_EQ(install.Read(kConduitSettingsFile), "ConflictResolutionType = 1 \na = b \n");
  // An empty text means that the log exists without entries; a file that was never created would
  // read as "<missing>".
  EXPECT_EQ(install.Read(kConduitErrorLogFile), "") << "opened (created) when loaded";
}
#endif

}  // namespace
}  // namespace tv::test
