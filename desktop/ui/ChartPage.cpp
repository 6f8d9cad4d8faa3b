#include "desktop/ui/ChartPage.h"

#include "desktop/ui/TemplateParts.h"
#include "desktop/ui/Templates.h"

HCHART::HCHART() : CPageFrameDlg(IDD_CHART) {}

DialogTemplate HCHART::Template() { return PageFrameTemplate(IDD_CHART); }
