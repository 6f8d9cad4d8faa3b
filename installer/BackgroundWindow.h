// The setup program's background window: a window over the desktop's work area, in the
// installer's teal with the script's background picture and its title, that carries the wizard's
// pages. It lives exactly as long as the page loop: once made it posts itself kRunWizardMessage,
// runs the pages while handling it, then destroys itself, and its WM_DESTROY posts the quit
// message that ends the message loop.
//
// Its class is named by the language library's caption (text 15) and its title is text 16 with
// the project's title. The background picture (the script's BackgroundImage package, a .bmp file)
// is loaded when the window is made and deleted when it is gone; a picture that cannot be loaded
// is left out.
#pragma once

#include <optional>
#include <vector>

#include "installer/Wizard.h"
#include "platform/mfc/AfxTypes.h"
#include "platform/mfc/Colors.h"

inline constexpr COLORREF kBackgroundColour = RGB(0, 130, 132);
inline constexpr UINT kRunWizardMessage = 1389;
// Texts of the language library.
inline constexpr unsigned kTextNoBackgroundWindow = 5;
inline constexpr unsigned kTextWindowTitle = 16;

// Where the picture goes in a client area of `client` pixels and which rectangles get the
// background colour. Mode 0 stretches the picture over the whole area; modes 1, 2 and 3 put it at
// its own size into the top-right, bottom-left or bottom-right corner, and the rest is filled as
// two rectangles (mode 1: the strip left of it and the area below it; modes 2 and 3: the strip
// above it and the area beside it). Without a picture the whole area is filled. Rectangles exclude
// their right and bottom edge, as FillRect takes them; together with the picture they cover the
// client area to its last row and column. Rectangles with nothing in them are left out.
struct BackgroundLayout {
  std::optional<RECT> picture;
  std::vector<RECT> fills;
};
BackgroundLayout LayOutBackground(int mode, std::optional<SIZE> picture, SIZE client);

// Runs the wizard's pages inside the background window: registers its class, makes the window
// (maximised), and dispatches messages until the quit message. `pages` shows each page (null:
// the dialogs of WizardPages.h, owned by the window). *finished tells whether the last page was
// passed with Next. Answers the quit message's code, or none when the class cannot be registered
// or the window cannot be made (text 5 is then shown with the stop icon).
std::optional<int> RunBackgroundWindow(WizardState* state, PageDriver* pages, bool* finished);
