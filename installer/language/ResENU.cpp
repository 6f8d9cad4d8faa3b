// The installer's English texts, by string id, and the wizard's page templates. The installer
// loads this library and asks it for each text through LanguageString (installer/LanguageLibrary.h)
// and for each page through LanguageDialogTemplate (PageTemplates.h); it needs nothing from the
// installer or the platform, so it loads on its own.
#include <cstring>

#include "installer/language/PageTemplates.h"

namespace {

// One entry of the text table. The ids need not follow one another, because LanguageString finds
// an entry by comparing ids and not by position.
struct Text {
  unsigned id;
  const char* text;
};

// The texts go out exactly as they stand: LanguageString copies %s and %d without filling them in,
// so a changed text must keep the same placeholders in the same order. An ampersand marks the
// access key of a button caption.
constexpr Text kTexts[] = {
    {2, "Do you really want to cancel the installation?"},
    {3, "Palm Desktop was not found on this computer. Please install Palm Desktop first."},
    {4, "The installation cannot continue: the HotSync users or the system services could not be read."},
    {5, "The installation window could not be created."},
    {6, "%s Setup"},
    {7, "Welcome to the installation of %s."},
    {9, "The installation failed."},
    {11, "The installation is complete."},
    {12, "The installation is complete. Please restart Windows to finish it."},
    {15, "Setup"},
    {16, "%s Setup"},
    {17, "&Finish"},
    {18, "&Install"},
    {19, "%d of %d users selected"},
    {20, "Choose the installation folder"},
    {21, "Uninstall"},
    {22, "A HotSync is running. Please wait until it has finished and press OK."},
    {23, "The install log cannot be opened. Uninstall failed."},
    {24, "A step of the uninstall failed. Uninstall stopped."},
    {25, "The program has been removed from this computer."},
    {26, "The file %s on this computer is newer than the one to be installed. Replace it?"},
    {27, "A HotSync is running. Please wait until it has finished and press OK."},
    {28, "The folder of the HotSync Manager is not known; the conduit is not installed."},
    {29, "The Startup folders cannot be found; no program will be started with Windows."},
    {30, "%d of %d components selected"},
    {31, "The folder does not exist. Do you want to create it?"},
    {32, "The folder cannot be created."},
    {33, "The files in use cannot be replaced on this system."},
    {34, "The shell library is missing."},
    {35, "The HotSync Manager cannot be reached."},
    {36, "The HotSync Manager does not agree to close. Try again?"},
    {37, "The HotSync Manager has not finished or cannot be started. Try again?"},
    {38, "The handheld folders of the user %s cannot be prepared."},
};

// Window and control style bits, as Windows numbers them.
constexpr unsigned kPopup = 0x80000000u;
// This value already contains the kBorder bit, 0x00800000, so a window with a caption has a border
// without naming kBorder.
constexpr unsigned kCaption = 0x00C00000u;
constexpr unsigned kSysMenu = 0x00080000u;
constexpr unsigned kModalFrame = 0x80u;
constexpr unsigned kChild = 0x40000000u;
constexpr unsigned kVisible = 0x10000000u;
constexpr unsigned kBorder = 0x00800000u;
constexpr unsigned kVScroll = 0x00200000u;
constexpr unsigned kTabStop = 0x00010000u;
// The low bits mean something different for each control class: 0x1 is the default button here and
// kListNotify for a list box, and 0x80 is both kModalFrame and kEditAutoHScroll. Combine them only
// with controls of the matching class.
constexpr unsigned kDefPush = 0x1u;
constexpr unsigned kEditMultiLine = 0x4u;
constexpr unsigned kEditAutoVScroll = 0x40u;
constexpr unsigned kEditAutoHScroll = 0x80u;
constexpr unsigned kEditReadOnly = 0x800u;
constexpr unsigned kListNotify = 0x1u;
constexpr unsigned kListMultiSel = 0x8u;

constexpr unsigned kPageStyle = kPopup | kCaption | kSysMenu | kModalFrame;
// Text controls use this base without kTabStop, so the keyboard focus passes over them.
constexpr unsigned kShown = kChild | kVisible;
constexpr unsigned kButton = kShown | kTabStop;
// With kListMultiSel a click switches one entry on or off and leaves the others alone; kListNotify
// makes the list report selection changes to its dialog.
constexpr unsigned kList = kShown | kTabStop | kBorder | kVScroll | kListNotify | kListMultiSel;

// Every page: the heading, a rule of buttons at the bottom (Back, Next, Cancel).
#define TV_PAGE_BUTTONS                                         \
  {4, "Button", "< &Back", 150, 182, 50, 14, kButton},          \
      {3, "Button", "&Next >", 200, 182, 50, 14, kButton | kDefPush}, \
      {2, "Button", "Cancel", 262, 182, 50, 14, kButton}

// The control arrays must have static storage, since the records in kPages point into them. Id -1
// marks a text that is not meant to be looked up by id, while texts with their own id can be
// changed at run time. The heading is empty here and 20 units high, where the other pages use 12.
constexpr LanguageControl kWelcome[] = {
    {1013, "Static", "", 10, 8, 302, 20, kShown},
    {-1, "Static",
     "This program installs the product on your computer and prepares its handheld files for your next "
     "HotSync. Close other programs before you go on.\n\nPress Next to continue, or Cancel to leave the "
     "installation.",
     10, 36, 302, 48, kShown},
    {1017, "Static", "The readme file holds notes on this version. Please read it before you install.", 10, 120,
     302, 20, kShown},
    {5, "Button", "&Readme", 10, 144, 60, 14, kButton},
    TV_PAGE_BUTTONS,
};

// The licence box is read-only and scrolls vertically, so a text longer than its 120 units can
// still be read but not edited.
constexpr LanguageControl kLicence[] = {
    {1013, "Static", "Licence agreement", 10, 8, 302, 12, kShown},
    {-1, "Static", "Please read the licence. You can install the product only when you accept it.", 10, 22, 302, 10,
     kShown},
    {1011, "Edit", "", 10, 36, 302, 120, kShown | kBorder | kVScroll | kEditMultiLine | kEditAutoVScroll | kEditReadOnly},
    {1012, "Button", "I &accept the licence", 10, 162, 100, 14, kButton},
    TV_PAGE_BUTTONS,
};

// The buttons 1023 and 6 and the count text 1036 have the same ids here as on the components page;
// the list differs, 1018 here and 1033 there.
constexpr LanguageControl kUsers[] = {
    {1013, "Static", "HotSync users", 10, 8, 302, 12, kShown},
    {-1, "Static", "Choose the HotSync users whose handhelds get the product's handheld files.", 10, 22, 302, 10,
     kShown},
    {1018, "ListBox", "", 10, 36, 200, 120, kList},
    {1023, "Button", "Select &all", 220, 36, 70, 14, kButton},
    {6, "Button", "&Clear all", 220, 54, 70, 14, kButton},
    {1036, "Static", "", 10, 162, 200, 10, kShown},
    TV_PAGE_BUTTONS,
};

constexpr LanguageControl kInstall[] = {
    {1013, "Static", "Installing", 10, 8, 302, 12, kShown},
    {1014, "Static", "The handheld files are placed for the HotSync users you chose.", 10, 30, 302, 10, kShown},
    {1015, "Static", "They go to each handheld with its next HotSync.", 10, 44, 302, 10, kShown},
    {1022, "msctls_progress32", "", 10, 100, 302, 12, kShown | kBorder},
    {1038, "Static", "", 10, 120, 302, 20, kShown},
    TV_PAGE_BUTTONS,
};

constexpr LanguageControl kComponents[] = {
    {1013, "Static", "Components", 10, 8, 302, 12, kShown},
    {-1, "Static", "Choose the parts of the product to install.", 10, 22, 302, 10, kShown},
    {1033, "ListBox", "", 10, 36, 150, 120, kList},
    {1041, "Static", "", 170, 36, 142, 84, kShown},
    {1023, "Button", "Select &all", 170, 124, 70, 14, kButton},
    {6, "Button", "&Clear all", 242, 124, 70, 14, kButton},
    {1036, "Static", "", 10, 162, 200, 10, kShown},
    TV_PAGE_BUTTONS,
};

// kEditAutoHScroll lets a path be typed that is wider than the 240 units of the box.
constexpr LanguageControl kFolder[] = {
    {1013, "Static", "Installation folder", 10, 8, 302, 12, kShown},
    {-1, "Static", "The product is installed into this folder. Type another folder or press Browse to choose one.",
     10, 22, 302, 20, kShown},
    {1035, "Edit", "", 10, 60, 240, 13, kShown | kBorder | kTabStop | kEditAutoHScroll},
    {1034, "Button", "B&rowse...", 256, 59, 56, 14, kButton},
    TV_PAGE_BUTTONS,
};

#undef TV_PAGE_BUTTONS

// N is deduced from the array, so the control count follows when a control is added: kWelcome has
// four controls of its own and three buttons, which gives 7. The record keeps a pointer to the
// array, not a copy.
template <int N>
constexpr LanguageDialog Page(unsigned id, const LanguageControl (&controls)[N]) {
  // The size fits the shared layout: the button row ends at 182 + 14 = 196 of 204 units, and
  // Cancel ends at 262 + 50 = 312 of 320, level with the right edge of the 302 wide texts that
  // start at 10.
  return {id, "", 0, 0, 320, 204, kPageStyle, "MS Sans Serif", 8, N, controls};
}

constexpr LanguageDialog kPages[] = {
    Page(26000, kWelcome), Page(26001, kLicence),    Page(26002, kUsers),
    Page(26003, kInstall), Page(26004, kComponents), Page(26005, kFolder),
};

}  // namespace

// C linkage and default visibility keep the exported name exactly as TV_LANGUAGE_DIALOG_EXPORT
// spells it, so that it can be found by name in the loaded library. The answer points into kPages
// and must not be freed.
extern "C" __attribute__((visibility("default"))) const LanguageDialog* LanguageDialogTemplate(unsigned id) {
  for (const LanguageDialog& page : kPages) {
    if (page.id == id) return &page;
  }
  return nullptr;
}

// Returns the number of characters copied, without the closing zero. An unknown id gives 0 and an
// empty text; a null buffer or a size below 1 gives 0 and nothing is written.
extern "C" __attribute__((visibility("default"))) int LanguageString(unsigned id, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  for (const Text& text : kTexts) {
    if (text.id != id) continue;
    std::size_t length = std::strlen(text.text);
    // A text that does not fit is cut and still closed: "Setup" into a buffer of 4 gives "Set" and
    // 3. The size was checked above, so size - 1 cannot be negative before the cast.
    if (length > static_cast<std::size_t>(size - 1)) length = static_cast<std::size_t>(size - 1);
    std::memcpy(buffer, text.text, length);
    buffer[length] = '\0';
    return static_cast<int>(length);
  }
  buffer[0] = '\0';
  return 0;
}
