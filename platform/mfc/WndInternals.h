// Internal to platform/mfc (the layer's units and its tests; product code never includes it):
// windows as widgets. Wnd.h and Dialog.h keep a window's QWidget opaque (its HWND); here the
// layer reaches the widget of a CWnd and the CWnd of a widget. The Qt side of drawing and text
// comes with it (GdiInternals.h).
#pragma once

#include <QWidget>

#include "platform/mfc/GdiInternals.h"
#include "platform/mfc/Wnd.h"

inline auto CWnd::GetWidget() const { return static_cast<QWidget*>(m_hWnd); }
inline auto CWnd::ClientWidget() const { return static_cast<QWidget*>(ClientHandle()); }

// Called before the CWnd of a descendant widget forgets it; the layer keeps widget -> CWnd here.
void AfxMapWidget(QWidget* widget, CWnd* wnd);
CWnd* AfxWndOfWidget(QWidget* widget);
