/*
 * Shows streamed text in a read-only QTextEdit. On EM_STREAMIN, DefWindowProc first drains the
 * caller's callback into one string through ReadStream, then clears the widget and fills it again,
 * either run by run from ReadRichText or as plain text. Other messages go to CWnd.
 */
#include "platform/mfc/RichEdit.h"

#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>

#include "platform/mfc/RtfReader.h"
#include "platform/mfc/WidgetInternals.h"

namespace mfc {

QWidget* MakeRichEdit(const ControlTemplate& c, QWidget* parent) {
  auto* edit = new QTextEdit(parent);
  edit->setReadOnly(true);
  edit->setAcceptRichText(false);
  edit->setTabChangesFocus(true);
  edit->setVerticalScrollBarPolicy((c.style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  return edit;
}

}  // namespace mfc

namespace {

// Everything the stream gives, up to its end or its callback's stop.
std::string ReadStream(EDITSTREAM* stream) {
  std::string bytes;
  BYTE buffer[4096];
  while (true) {
    LONG read = 0;
    const DWORD error = stream->pfnCallback(stream->dwCookie, buffer, sizeof buffer, &read);
    if (error != 0) {
      stream->dwError = error;
      break;
    }
    if (read <= 0) break;
    // The count comes from the callback, so it is capped at the buffer's 4096 bytes before
    // anything is copied.
    bytes.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(std::min<LONG>(read, sizeof buffer)));
  }
  return bytes;
}

}  // namespace

LRESULT CRichEditCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  auto* edit = qobject_cast<QTextEdit*>(GetWidget());
  auto* stream = reinterpret_cast<EDITSTREAM*>(lParam);
  // A missing widget, stream or callback also falls through to the base class, so the code below
  // can use all three unchecked.
  if (!edit || message != EM_STREAMIN || !stream || !stream->pfnCallback) {
    return CWnd::DefWindowProc(message, wParam, lParam);
  }
  stream->dwError = 0;
  const std::string bytes = ReadStream(stream);
  edit->clear();
  if (wParam & SF_RTF) {
    QTextCursor cursor(edit->document());
    // Each run carries its full format, so nothing leaks from the run before; the cursor moves on
    // past what it inserts.
    for (const mfc::RichTextRun& run : mfc::ReadRichText(bytes)) {
      QTextCharFormat format;
      format.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
      format.setFontItalic(run.italic);
      cursor.insertText(QString::fromUtf8(run.text.data(), static_cast<qsizetype>(run.text.size())), format);
    }
  } else {
    edit->setPlainText(mfc::FromAnsi(bytes.c_str(), static_cast<int>(bytes.size())).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  }
  return static_cast<LRESULT>(bytes.size());
}
