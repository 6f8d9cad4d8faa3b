// The installer's English texts, by string id. The installer loads this library and asks it for
// each text through LanguageString (installer/LanguageLibrary.h); it needs nothing from the
// installer or the platform, so it loads on its own.
#include <cstring>

namespace {

struct Text {
  unsigned id;
  const char* text;
};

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

}  // namespace

extern "C" __attribute__((visibility("default"))) int LanguageString(unsigned id, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  for (const Text& text : kTexts) {
    if (text.id != id) continue;
    std::size_t length = std::strlen(text.text);
    if (length > static_cast<std::size_t>(size - 1)) length = static_cast<std::size_t>(size - 1);
    std::memcpy(buffer, text.text, length);
    buffer[length] = '\0';
    return static_cast<int>(length);
  }
  buffer[0] = '\0';
  return 0;
}
