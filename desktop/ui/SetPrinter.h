// The print options dialog: what to print (the whole window or its client area) and how to scale
// it (best fit, stretched to the page, or a custom factor typed into the scale box). On OK the
// print options hold the choice; a custom scale that is no number keeps the dialog open with
// "Invalid Scale Number!". Cancel changes nothing.
#pragma once

#include "desktop/ui/PrintWindow.h"
#include "platform/mfc/Dialog.h"

inline constexpr UINT IDD_SET_PRINTER = 231;
inline constexpr int IDC_PRINT_ENTIRE_WINDOW = 1173;
inline constexpr int IDC_PRINT_CLIENT_AREA = 1174;
inline constexpr int IDC_PRINT_BEST_FIT = 1175;
inline constexpr int IDC_PRINT_STRETCH = 1176;
inline constexpr int IDC_PRINT_CUSTOM_SCALE = 1177;
inline constexpr int IDC_PRINT_SCALE = 1028;

class HSETPRINTER : public CDialog {
 public:
  explicit HSETPRINTER(PrintOptions& options) : CDialog(IDD_SET_PRINTER, nullptr), m_options(options) {}
  static DialogTemplate Template();

  BOOL OnInitDialog() override;
  void OnOK() override;

 protected:
  afx_msg void OnEntireWindow();
  afx_msg void OnClientArea();
  afx_msg void OnBestFit();
  afx_msg void OnStretchToPage();
  afx_msg void OnCustomScale();

 private:
  // The choices as the radio buttons number them: what 0 the whole window, 1 the client area;
  // scaling 0 best fit, 1 stretch to page, 2 custom scale.
  int m_what = 0;
  int m_scaling = 0;
  PrintOptions& m_options;

  DECLARE_MESSAGE_MAP()
};
