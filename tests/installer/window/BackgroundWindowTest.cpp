// The setup program on a display: where the background picture goes and what is filled around it,
// the run that cannot make its window, and whole runs of the program (a copy of this test program in a setup folder, started as its own
// process) whose pages report the background window they run over; the launch command is started
// only after a finished installation.
#include "installer/BackgroundWindow.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <functional>
#include <sstream>
#include <filesystem>

#include "installer/LanguageLibrary.h"
#include "platform/mfc/WindowProc.h"
#include "tests/installer/InstallerFixture.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/Eventually.h"

inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline void PrintTo(const RECT& r, std::ostream* os) {
  *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

namespace fs = std::filesystem;

TEST(BackgroundLayout, PictureAndFillsByPlacement) {
  struct Case {
    const char* what;
    int mode;
    std::optional<SIZE> picture;
    std::optional<RECT> at;
    std::vector<RECT> fills;
  };
  const SIZE kPicture{200, 100};
  const Case cases[] = {
      {"top right: the strip left of it, the area below it", 1, kPicture, RECT{824, 0, 1024, 100},
       {{0, 0, 824, 768}, {824, 100, 1024, 768}}},
      {"stretched over all", 0, kPicture, RECT{0, 0, 1024, 768}, {}},
      {"bottom left: the strip above it, the area beside it", 2, kPicture, RECT{0, 668, 200, 768},
       {{0, 0, 1024, 668}, {200, 668, 1024, 768}}},
      {"bottom right: the strip above it, the area beside it", 3, kPicture, RECT{824, 668, 1024, 768},
       {{0, 0, 1024, 668}, {0, 668, 824, 768}}},
      {"no picture: all filled", 1, std::nullopt, std::nullopt, {{0, 0, 1024, 768}}},
      {"a picture larger than the area leaves nothing to fill", 3, SIZE{2000, 1000}, RECT{-976, -232, 1024, 768}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const BackgroundLayout layout = LayOutBackground(c.mode, c.picture, SIZE{1024, 768});
    EXPECT_EQ(layout.picture, c.at);
    EXPECT_EQ(layout.fills, c.fills);
  }
}

// A class of the background window's name taken already stands for a class that cannot be
// registered: the run ends with text 5 before any page.
TEST(BackgroundWindow, AClassThatCannotBeRegisteredEndsTheRunWithItsMessage) {
  tv::test::ScopedPrefix prefix;
  ASSERT_TRUE(LoadLanguageLibrary(TV_INSTALLER_LANGUAGE));
  WNDCLASSA taken{0, DefWindowProcA, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, LanguageCaption().c_str()};
  ASSERT_NE(RegisterClassA(&taken), 0);
  std::vector<std::pair<std::string, UINT>> boxes;
  const win::MessageBoxHook previous = win::SetMessageBoxHook([&](HWND, const std::string& text, const std::string&, UINT type) {
    boxes.emplace_back(text, type);
    return IDOK;
  });
  struct NoPages : PageDriver {
    int ShowPage(WizardState&, int) override {
      ADD_FAILURE() << "no page may run";
      return kPageCancel;
    }
  } pages;
  InstallProject project;
  project.title = "Trimvantage";
  WizardState state;
  state.project = &project;
  state.pages = {kPageWelcome};
  bool finished = true;
  EXPECT_EQ(RunBackgroundWindow(&state, &pages, &finished), std::nullopt);
  EXPECT_FALSE(finished);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, "The installation window could not be created.");
  EXPECT_EQ(boxes[0].second & 0xF0u, MB_ICONSTOP);
  win::SetMessageBoxHook(previous);
  EXPECT_TRUE(UnregisterClassA(LanguageCaption().c_str(), nullptr));
  FreeLanguageLibrary();
}

const std::string kSetup = "C:\\Setup\\Setup";
const std::string kLaunched = "C:\\Tools\\launched";

// No HotSync files, so no HotSync installation is needed; a picture in the top-right corner; a
// launch command naming a small program outside the installation, with a parameter.
const char kScript[] =
    "[Project]\n"
    "TavDBVer=4\n"
    "Title=Trimvantage\n"
    "Version=1.0\n"
    "Company=Zentrivex Technology\n"
    "LanguageDLLIndex=2\n"
    "Launch=\"\\\"C:\\\\Tools\\\\launch\\\" first-run\",\n"
    "BackgroundImage=\"back.bmp\",3,1,\n"
    "[Application]\n"
    "Folder0=\"\",\n"
    "File0=\"Trimvantage.exe\",0,10,0,1,1,\n";

class SetupOnADisplayTest : public tv::test::InstallerFixture {
 protected:
  void SetUp() override {
    // The program's path is what it was started as: a link to this test program where the
    // file system allows one, else a copy.
    const std::string self = fs::read_symlink("/proc/self/exe");
    fs::create_directories(Native("C:\\Setup"));
    std::error_code linked;
    fs::create_hard_link(self, Native(kSetup), linked);
    if (linked) fs::copy_file(self, Native(kSetup));
    fs::create_directories(Native("C:\\Windows\\System"));
    CreateKey(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall");
    CreateKey(HKEY_LOCAL_MACHINE, tv::test::kSharedDllsKey);
    Write("C:\\Setup\\00000001", kScript);
    Write("C:\\Setup\\00000002", *Read(TV_INSTALLER_LANGUAGE));
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(qRgb(255, 0, 0));
    ASSERT_TRUE(picture.save(QString::fromStdString(Native("C:\\Setup\\00000003")), "BMP"));
    Write("C:\\Setup\\00000010", "program");
    Write("C:\\Tools\\launch", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/launched\"\n");
    fs::permissions(Native("C:\\Tools\\launch"), fs::perms::owner_all);
  }

  tv::test::ProgramRun RunSetup(const char* pages) {
    return tv::test::RunProgram(Native(kSetup), {"--setup", pages}, {{"QT_QPA_PLATFORM", "offscreen"}, {"TRIMVANTAGE_PREFIX", prefix_.path()}},
                                prefix_.path());
  }

  // The launched program writes its file a moment after it was started.
  std::optional<std::string> WaitForLaunch() {
    (void)tv::test::Eventually([] { return Exists(kLaunched); });
    return Read(kLaunched);
  }
};

TEST_F(SetupOnADisplayTest, ThePagesRunOverThePaintedBackgroundAndAFinishedInstallationLaunches) {
  const tv::test::ProgramRun run = RunSetup("finish");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(Read("C:\\Program Files\\Zentrivex Technology\\Trimvantage\\Trimvantage.exe"), "program") << run.err;

  // Every page ran over the window, which stayed maximised with its title and picture.
  const std::string teal = "008284", red = "ff0000";
  std::istringstream lines(run.out);
  std::string line;
  int pages = 0;
  while (std::getline(lines, line)) {
    if (line.rfind("page ", 0) == 0) {
      ++pages;
      EXPECT_NE(line.find("window 'Trimvantage Setup' maximised client"), std::string::npos) << line;
    }
  }
  EXPECT_GE(pages, 2) << run.out;
  for (const std::string& expected :
       {"picture's corner " + red, "left of the picture " + teal, "below the picture " + teal,
        "picture's last " + red, "bottom left " + teal, std::string("title black white")}) {
    EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << run.out;
  }
  // The window is gone when the loop ends; then the launch command runs.
  const std::size_t ended = run.out.find("ended");
  const std::size_t launched = run.out.find("launch C:\\Tools\\launch|first-run");
  ASSERT_NE(launched, std::string::npos) << run.out;
  EXPECT_LT(run.out.rfind("page "), launched);
  EXPECT_LT(launched, ended);
  EXPECT_EQ(WaitForLaunch(), "first-run\n");
}

TEST_F(SetupOnADisplayTest, ACancelledOrFailedInstallationLaunchesNothing) {
  struct Case {
    const char* what;
    const char* pages;
    std::function<void()> change;
    std::string message;
  };
  const Case cases[] = {
      {"cancelled on the first page", "cancel", [] {}, ""},
      {"the installation fails", "finish",
       [] { Write("C:\\Program Files\\Zentrivex Technology", "a file where the target folder's parent goes"); },
       "The installation failed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    const tv::test::ProgramRun run = RunSetup(c.pages);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("window 'Trimvantage Setup'"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("ended"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("launch "), std::string::npos) << run.out;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(Exists(kLaunched));
  }
}

}  // namespace
