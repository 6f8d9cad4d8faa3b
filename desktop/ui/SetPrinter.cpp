/*
 * Turns the radio buttons of the print options dialog into a choice of print area and scaling.
 * Each click handler records its button's number in m_what or m_scaling, and the scaling handlers
 * also enable the scale box for a custom factor alone. OnOK checks that factor and then copies the
 * choice into the caller's PrintOptions, which stays untouched until then.
 */
#include "desktop/ui/SetPrinter.h"

#include "desktop/data/ProfileRules.h"

#include "desktop/ui/DialogParts.h"
#include "desktop/ui/EditorFields.h"
#include "desktop/ui/TemplateParts.h"

namespace {

constexpr int kScaleChars = 4;
constexpr DWORD kRadio = kChild | WS_TABSTOP | BS_AUTORADIOBUTTON;

}  // namespace

BEGIN_MESSAGE_MAP(HSETPRINTER, CDialog)
  ON_BN_CLICKED(IDC_PRINT_ENTIRE_WINDOW, &HSETPRINTER::OnEntireWindow)
  ON_BN_CLICKED(IDC_PRINT_CLIENT_AREA, &HSETPRINTER::OnClientArea)
  ON_BN_CLICKED(IDC_PRINT_BEST_FIT, &HSETPRINTER::OnBestFit)
  ON_BN_CLICKED(IDC_PRINT_STRETCH, &HSETPRINTER::OnStretchToPage)
  ON_BN_CLICKED(IDC_PRINT_CUSTOM_SCALE, &HSETPRINTER::OnCustomScale)
END_MESSAGE_MAP()

BOOL HSETPRINTER::OnInitDialog() {
  CDialog::OnInitDialog();
  MoveWindow(300, 300, 420, 220);
  m_scaling = 0;
  m_what = 0;
  // CheckRadioButton clears a whole id range before it checks one button, so the ids of a group
  // must stay consecutive: 1175 to 1177 for the scaling, 1173 to 1174 for the area. Setting a
  // check this way sends no click, hence the fields set above.
  CheckRadioButton(IDC_PRINT_BEST_FIT, IDC_PRINT_CUSTOM_SCALE, IDC_PRINT_BEST_FIT);
  CheckRadioButton(IDC_PRINT_ENTIRE_WINDOW, IDC_PRINT_CLIENT_AREA, IDC_PRINT_ENTIRE_WINDOW);
  return TRUE;
}

void HSETPRINTER::OnEntireWindow() { m_what = 0; }
void HSETPRINTER::OnClientArea() { m_what = 1; }

void HSETPRINTER::OnBestFit() {
  m_scaling = 0;
  GetDlgItem(IDC_PRINT_SCALE)->EnableWindow(FALSE);
}

void HSETPRINTER::OnStretchToPage() {
  m_scaling = 1;
  GetDlgItem(IDC_PRINT_SCALE)->EnableWindow(FALSE);
}

void HSETPRINTER::OnCustomScale() {
  m_scaling = 2;
  GetDlgItem(IDC_PRINT_SCALE)->EnableWindow(TRUE);
}

void HSETPRINTER::OnOK() {
  double scale = 0;
  // The scale box is read only for a custom scale; text left in it does not block the other
  // choices.
  if (m_scaling == 2 && (!ReadNumberField(*this, IDC_PRINT_SCALE, kScaleChars, scale, nullptr) || !IsPrintScale(scale))) {
    ShowErrorText(*this, "Invalid Scale Number!");
    return;
  }
  m_options.what = m_what == 0 ? kPrintWholeWindow : kPrintClientArea;
  if (m_scaling == 2) {
    m_options.customScale = static_cast<float>(scale);
    m_options.scaling = kScaleCustom;
  } else {
    m_options.scaling = m_scaling == 0 ? kScaleBestFit : kScaleStretchToPage;
  }
  EndDialog(IDOK);
}

DialogTemplate HSETPRINTER::Template() {
  DialogTemplate t;
  t.id = IDD_SET_PRINTER;
  t.caption = "Set Print Options";
  t.cx = 271;
  t.cy = 118;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  // WS_GROUP starts a radio group; the one on the scale box ends the second group, so a click
  // clears only buttons of its own column.
  t.controls.push_back(Control(IDC_PRINT_ENTIRE_WINDOW, WC_BUTTON, "Print the entire window", 14, 14, 110, 10, kRadio | WS_GROUP));
  t.controls.push_back(Control(IDC_PRINT_CLIENT_AREA, WC_BUTTON, "Print the client area", 14, 32, 110, 10, kRadio));
  t.controls.push_back(Control(IDC_PRINT_BEST_FIT, WC_BUTTON, "Best Fit", 146, 14, 50, 10, kRadio | WS_GROUP));
  t.controls.push_back(Control(IDC_PRINT_STRETCH, WC_BUTTON, "Strench to Page", 146, 32, 80, 10, kRadio));
  t.controls.push_back(Control(IDC_PRINT_CUSTOM_SCALE, WC_BUTTON, "Custom Scale:", 146, 50, 66, 10, kRadio));
  t.controls.push_back(Control(IDC_PRINT_SCALE, WC_EDIT, "", 214, 49, 40, 12, kEdit | WS_GROUP));
  AddOkCancel(t, 96);
  return t;
}
