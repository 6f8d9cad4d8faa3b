// The wizard's page templates as a language library hands them out: plain records with a C
// interface, so that the library needs nothing from the installer and the installer nothing from
// the library's build. The library exports
//     extern "C" const LanguageDialog* LanguageDialogTemplate(unsigned id);
// which answers the template of page `id` (26000 to 26005), or null when it has none. The records
// are the library's own static data, valid while it is loaded; the installer copies them.
//
// Positions and sizes are dialog units; styles are the Windows window and control style bits;
// the classes are the Windows class names of dialog controls ("Static", "Button", "Edit",
// "ListBox", "msctls_progress32").
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

struct LanguageControl {
  int id;
  const char* windowClass;
  const char* text;
  int x, y, cx, cy;
  unsigned int style;
};

struct LanguageDialog {
  unsigned int id;
  const char* caption;
  int x, y, cx, cy;
  unsigned int style;
  const char* fontName;
  int fontSize;
  int controlCount;
  const struct LanguageControl* controls;
};

typedef const struct LanguageDialog* (*LanguageDialogFn)(unsigned int id);

#ifdef __cplusplus
}
#endif

#define TV_LANGUAGE_DIALOG_EXPORT "LanguageDialogTemplate"
