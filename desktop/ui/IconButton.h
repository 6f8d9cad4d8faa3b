// The flat push button with an icon that the main window and most pages and dialogs show in place
// of a plain button, and the double-buffer DC it paints through.
//
// A dialog attaches a CIconButton to a push button of its template (SubclassDlgItem), which turns
// it owner-drawn, then sets the icons, the alignment and the two background colours. The button
// owns its icons and releases them when it goes. A missing icon resource leaves the button
// without an icon; nothing else can fail.
#pragma once

#include "platform/mfc/Bitmap.h"
#include "platform/mfc/Controls.h"
#include "platform/mfc/Dc.h"
#include "platform/mfc/Resource.h"

// Paints off-screen over the target's clip box and copies the result to the target in one
// transfer when it goes; for a printer DC it draws straight into the target.
class CMemoryDC : public CDC {
 public:
  explicit CMemoryDC(CDC* target);
  ~CMemoryDC() override;

 private:
  CDC* m_target;
  CBitmap m_bitmap;
  CBitmap* m_oldBitmap = nullptr;
  CRect m_rect;
  bool m_buffered;
};

class CIconButton : public CButton {
 public:
  CIconButton();
  ~CIconButton() override;

  // normalIconId 0: the hover icon at rest too. The layout uses width x height.
  void SetIcons(UINT hoverIconId, UINT normalIconId, BYTE width, BYTE height);
  // 0 icon left of the caption, 1 icon above it; any other value keeps the alignment.
  void SetIconAlign(int align);
  void SetNormalBkColor(COLORREF color, BOOL repaint);
  void SetHoverBkColor(COLORREF color, BOOL repaint);

  void PreSubclassWindow() override;
  void DrawItem(DRAWITEMSTRUCT* item) override;
  // The second press of a double click is dropped, and so is a press (with its release) that
  // follows within the double-click time, as the third of a triple click: a double or triple
  // click acts once, as one click, so that no command (an add above all) runs twice from one
  // gesture.
  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnKillFocus(CWnd* newWnd);
  afx_msg void OnCaptureChanged(CWnd* wnd);
  afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);

 private:
  void FreeIcons();

  int m_align = 0;
  BOOL m_showCaption = TRUE;
  BOOL m_drawBorder = TRUE;
  BOOL m_flat = TRUE;
  BOOL m_hover = FALSE;
  // The press that went last into a hurried gesture, and whether the press now down was dropped.
  DWORD m_burstTime = 0;
  bool m_inBurst = false;
  bool m_pressDropped = false;
  BOOL m_drawFlatFocus = TRUE;  // flat buttons mark the keyboard focus too
  HCURSOR m_cursor = nullptr;
  HICON m_hoverIcon = nullptr;
  HICON m_normalIcon = nullptr;
  BYTE m_iconHeight = 0;
  BYTE m_iconWidth = 0;
  COLORREF m_normalBkColor;
  COLORREF m_normalTextColor;
  COLORREF m_hoverBkColor;
  COLORREF m_hoverTextColor;

  DECLARE_MESSAGE_MAP()
};
