/*
 * Draws a push button with an icon, an optional caption and a hover look, and filters out the
 * extra presses of rapid clicking. PreSubclassWindow makes the button owner-drawn, so that Windows
 * asks DrawItem for each repaint. The mouse, focus and capture handlers share the hover flag with
 * DrawItem: they change it or keep it, then invalidate the button. DrawItem paints through
 * CMemoryDC, which collects the drawing in a bitmap and copies it to the screen when it goes out
 * of scope. The button owns its icon handles and frees them when they are replaced or when it is
 * destroyed.
 */
#include "desktop/ui/IconButton.h"

#include <string>

#include "platform/mfc/WindowProc.h"

// ---- CMemoryDC ------------------------------------------------------------------------------------

CMemoryDC::CMemoryDC(CDC* target) : m_target(target), m_buffered(!target->IsPrinting()) {
  if (!m_buffered) {
    // Share the printer's handles; the destructor lets go of them again.
    m_hDC = target->m_hDC;
    m_hAttribDC = target->m_hAttribDC;
    m_bPrinting = TRUE;
    return;
  }
  // Only the area being repainted is buffered, so the bitmap is no larger than the clip box.
  target->GetClipBox(&m_rect);
  CreateCompatibleDC(target);
  m_bitmap.CreateCompatibleBitmap(target, m_rect.Width(), m_rect.Height());
  m_oldBitmap = SelectObject(&m_bitmap);
  // Lets callers draw in the target's own coordinates: with a clip box starting at x = 10, a point
  // at x = 10 lands in column 0 of the bitmap.
  SetWindowOrg(m_rect.left, m_rect.top);
}

// The finished picture reaches the target here, so a buffered drawing is invisible until the
// object is destroyed.
CMemoryDC::~CMemoryDC() {
  if (m_buffered) {
    m_target->BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), this, m_rect.left, m_rect.top,
                     SRCCOPY);
    // GDI does not delete a bitmap that is still selected into a device context, so the old one
    // goes back before DeleteObject.
    SelectObject(m_oldBitmap);
  } else {
    // The handles belong to the target; cleared here, they are not deleted by the base class
    // destructor.
    m_hDC = nullptr;
    m_hAttribDC = nullptr;
  }
  m_bitmap.DeleteObject();
}

namespace {
// How far inside the button's edge its focus mark runs.
constexpr int kFocusInset = 2;
}  // namespace

// ---- CIconButton ----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CIconButton, CButton)
  ON_WM_MOUSEMOVE()
  ON_WM_KILLFOCUS()
  ON_WM_CAPTURECHANGED()
  ON_WM_SETCURSOR()
END_MESSAGE_MAP()

CIconButton::CIconButton()
    : m_normalBkColor(GetSysColor(COLOR_BTNFACE)),
      m_normalTextColor(GetSysColor(COLOR_BTNTEXT)),
      m_hoverBkColor(GetSysColor(COLOR_BTNFACE)),
      m_hoverTextColor(GetSysColor(COLOR_BTNTEXT)) {}

CIconButton::~CIconButton() {
  FreeIcons();
  if (m_cursor) DestroyIcon(m_cursor);
}

// Both members may hold the same handle, when SetIcons was given no normal icon. The comparison
// makes sure that a shared handle is destroyed once, through the hover member.
void CIconButton::FreeIcons() {
  if (m_normalIcon && m_normalIcon != m_hoverIcon) DestroyIcon(m_normalIcon);
  if (m_hoverIcon) DestroyIcon(m_hoverIcon);
  m_normalIcon = nullptr;
  m_hoverIcon = nullptr;
}

void CIconButton::SetIcons(UINT hoverIconId, UINT normalIconId, BYTE width, BYTE height) {
  FreeIcons();
  // Each icon is drawn at the size the layout uses, so a 24-pixel button shows the whole icon.
  const auto load = [width, height](UINT id) {
    return static_cast<HICON>(
        LoadImage(AfxGetResourceHandle(), MAKEINTRESOURCE(id), IMAGE_ICON, width, height, LR_DEFAULTCOLOR));
  };
  m_hoverIcon = load(hoverIconId);
  // An id of 0 means one icon for both looks; the handle is then shared, which FreeIcons allows
  // for.
  m_normalIcon = normalIconId == 0 ? m_hoverIcon : load(normalIconId);
  m_iconWidth = width;
  m_iconHeight = height;
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CIconButton::SetIconAlign(int align) {
  // 0 puts the icon to the left of the caption, 1 above it; other values leave the alignment
  // unchanged.
  if (align == 0 || align == 1) m_align = align;
  Invalidate();
}

void CIconButton::SetNormalBkColor(COLORREF color, BOOL repaint) {
  m_normalBkColor = color;
  if (repaint) Invalidate();
}

void CIconButton::SetHoverBkColor(COLORREF color, BOOL repaint) {
  m_hoverBkColor = color;
  if (repaint) Invalidate();
}

void CIconButton::PreSubclassWindow() {
  // The mask clears the bits that BS_OWNERDRAW (0x0B) then sets. A default push button has type 1:
  // 1 & 0xF4 is 0, and 0 | 0x0B gives the owner-drawn type, without which DrawItem would not be
  // called.
  SetButtonStyle((GetButtonStyle() & 0xF4) | BS_OWNERDRAW, TRUE);
  CButton::PreSubclassWindow();
}

void CIconButton::DrawItem(DRAWITEMSTRUCT* item) {
  CMemoryDC dc(CDC::FromHandle(item->hDC));
  const CRect r = item->rcItem;
  const bool pressed = (item->itemState & ODS_SELECTED) != 0;
  const bool disabled = (item->itemState & ODS_DISABLED) != 0;
  const bool lit = m_hover || pressed;

  dc.FillSolidRect(&r, lit ? m_hoverBkColor : m_normalBkColor);

  if (m_drawBorder && (pressed || m_hover)) {
    // Pressed: shadow above and left, highlight below and right (sunken); hovered: the reverse.
    CPen shadow(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    CPen highlight(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    CPen* topLeft = pressed ? &shadow : &highlight;
    CPen* bottomRight = pressed ? &highlight : &shadow;
    CPen* old = dc.SelectObject(topLeft);
    // LineTo leaves out its end point, hence the ends one pixel beyond the last one wanted. On a
    // 24 by 24 button at the origin, the second pair of lines runs along row 23 and then up column
    // 23 to row 0.
    dc.MoveTo(r.left, r.bottom - 1);
    dc.LineTo(r.left, r.top);
    dc.LineTo(r.right, r.top);
    dc.SelectObject(bottomRight);
    dc.MoveTo(r.left, r.bottom - 1);
    dc.LineTo(r.right - 1, r.bottom - 1);
    dc.LineTo(r.right - 1, r.top - 1);
    // The pens are local to this block and must be out of the device context before they are
    // destroyed.
    dc.SelectObject(old);
  }

  std::string caption;
  if (m_showCaption) GetWindowText(caption);
  CRect captionRect = r;

  if (m_hoverIcon) {
    CRect icon = r;
    const int w = m_iconWidth;
    const int h = m_iconHeight;
    if (m_align == 0) {
      if (caption.empty()) {
        // Centres the icon: 16 pixels wide in a 24-pixel button, it moves right by (24 - 16) / 2 =
        // 4.
        icon.left += (icon.right - w - icon.left) / 2;
      } else {
        icon.left += 3;
        captionRect.left += w + 3;
      }
      icon.top += (icon.bottom - h - icon.top) / 2;
    } else {
      icon.left += (icon.right - w - icon.left) / 2;
      if (!caption.empty()) {
        captionRect.top += h;
      } else {
        icon.top += (icon.bottom - h - icon.top) / 2;
      }
    }
    if (pressed) icon.OffsetRect(1, 1);
    dc.DrawState(icon.TopLeft(), CSize(icon.Width(), icon.Height()), lit ? m_hoverIcon : m_normalIcon,
                 DST_ICON | (disabled ? DSS_DISABLED : DSS_NORMAL));
  }

  if (!caption.empty()) {
    if (pressed) captionRect.OffsetRect(1, 1);
    CFont* oldFont = dc.SelectObject(GetFont());
    dc.SetTextColor(lit ? m_hoverTextColor : m_normalTextColor);
    dc.SetBkColor(lit ? m_hoverBkColor : m_normalBkColor);
    CRect text = captionRect;
    // DT_CALCRECT draws nothing; it shrinks the rectangle to the size of the text, which the next
    // step centres. A text 50 wide in a space of 80 moves right by 15.
    dc.DrawText(caption, &text, DT_CALCRECT | DT_SINGLELINE);
    text.OffsetRect((captionRect.Width() - text.Width()) / 2, (captionRect.Height() - text.Height()) / 2);
    dc.DrawState(CPoint(text.left, text.top + 2), CSize(text.Width(), text.Height()), caption.c_str(),
                 DST_PREFIXTEXT | (disabled ? DSS_DISABLED : DSS_NORMAL), TRUE, 0);
    dc.SelectObject(oldFont);
  }
  // The keyboard focus is marked inside the edge, so that Tab never reaches a button unseen.
  if (m_drawFlatFocus && (item->itemState & ODS_FOCUS) != 0 && !disabled) {
    CRect focus = r;
    focus.DeflateRect(kFocusInset, kFocusInset);
    dc.DrawFocusRect(&focus);
  }
}

void CIconButton::OnMouseMove(UINT flags, CPoint point) {
  CButton::OnMouseMove(flags, point);
  // A press that began elsewhere and is dragged across must not light the button; neither does one
  // that left the button and comes back still held.
  if ((flags & MK_LBUTTON) && !m_hover) return;
  CWnd* owner = GetOwner() ? GetOwner() : GetParent();
  if (GetCapture() != this && owner) {
    m_hover = TRUE;
    // With the capture, moves outside the button still arrive here, which is how the code below
    // notices that the mouse has left.
    SetCapture();
    Invalidate();
    return;
  }
  CRect client;
  GetClientRect(&client);
  if (!client.PtInRect(point)) {
    if (m_hover) {
      m_hover = FALSE;
      Invalidate();
    }
    // While the left button is down the capture stays, because the button control needs it to
    // follow the press to its release.
    if (!(flags & MK_LBUTTON)) ReleaseCapture();
  }
}

void CIconButton::OnKillFocus(CWnd* newWnd) {
  CButton::OnKillFocus(newWnd);
  // Focus can move away without a mouse move, for example when a click opens a dialog, so the
  // hover look is ended here too.
  if (m_hover) {
    m_hover = FALSE;
    Invalidate();
  }
}

void CIconButton::OnCaptureChanged(CWnd* wnd) {
  // The button control gives up the capture when a click ends, often with the mouse still over it.
  // The hover flag is kept, and the next move finds the capture gone and takes it again.
  if (m_hover) {
    ReleaseCapture();
    Invalidate();
  }
  CButton::OnCaptureChanged(wnd);
}

BOOL CIconButton::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
  if (m_cursor) return TRUE;  // no button ever sets one; the default handling runs below
  return CButton::OnSetCursor(wnd, hitTest, message);
}

BOOL CIconButton::PreTranslateMessage(MSG* msg) {
  if (msg->hwnd == GetSafeHwnd()) {
    switch (msg->message) {
      case WM_LBUTTONDBLCLK:
        // The second press of a fast pair arrives as a double click. It is swallowed and starts a
        // burst, in which further quick presses are dropped as well.
        m_burstTime = msg->time;
        m_inBurst = true;
        return TRUE;
      case WM_LBUTTONDOWN:
        // Each dropped press restarts the wait. With a double-click time of 500 ms, a double click
        // at 200 and a press at 400 are dropped; a press at 1000 comes 600 ms after the last one,
        // passes and ends the burst.
        m_pressDropped = m_inBurst && msg->time - m_burstTime <= GetDoubleClickTime();
        m_inBurst = m_pressDropped;
        if (m_pressDropped) m_burstTime = msg->time;
        if (m_pressDropped) return TRUE;
        break;
      case WM_LBUTTONUP:
        // The release of a dropped press is dropped too, so the control does not get a release
        // without its press.
        if (m_pressDropped) {
          m_pressDropped = false;
          return TRUE;
        }
        break;
      default:
        break;
    }
  }
  return CButton::PreTranslateMessage(msg);
}
