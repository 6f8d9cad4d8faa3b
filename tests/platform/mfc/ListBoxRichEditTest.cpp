// The list box and the rich edit in a dialog run by a procedure: lines, selection by program and by
// click with the notifications only the user's changes send, a private message posted to the
// procedure, a control replaced in place by a rich edit that streams rich text in; and the rich
// text reader on its own.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QTextEdit>
#include <string>
#include <vector>

#include "platform/mfc/DialogProc.h"
#include "platform/mfc/ListBox.h"
#include "platform/mfc/RichEdit.h"
#include "platform/mfc/RtfReader.h"
#include "platform/mfc/TestDriver.h"
#include "platform/mfc/WndInternals.h"

namespace mfc::test {
namespace {

enum : int { kListTemplate = 9201, kList = 1301, kText = 1302 };
// Messages from WM_USER up are free for a program's own use, so this one cannot collide with a
// system message.
constexpr UINT kPrivate = WM_USER + 989;

void RegisterListTemplate() {
  DialogTemplate t;
  t.id = kListTemplate;
  t.caption = "Lists";
  t.cx = 200;
  t.cy = 120;
  const DWORD child = WS_CHILD | WS_VISIBLE;
  // LBS_NOTIFY makes the list announce selection changes, and LBS_MULTIPLESEL lets a click toggle
  // one line without clearing the others.
  t.controls = {Control(kList, WC_LISTBOX, "", 7, 7, 90, 80, child | WS_TABSTOP | LBS_NOTIFY | LBS_MULTIPLESEL),
                Control(kText, WC_EDIT, "", 100, 7, 90, 80, child | ES_MULTILINE | ES_READONLY),
                Control(IDCANCEL, WC_BUTTON, "Cancel", 140, 96, 50, 14, child | WS_TABSTOP)};
  RegisterDialogTemplate(t);
}

struct Seen {
  std::vector<std::pair<int, UINT>> commands;  // (id, code)
  int privateMessages = 0;
};
// The dialog procedure is a plain function without a place for test data, so it records into this
// one static object. A test that reads it must clear it first.
Seen& TheSeen() {
  static Seen seen;
  return seen;
}

INT_PTR ListProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      for (const char* line : {"Alpha", "Beta", "Gamma"}) {
        SendDlgItemMessageA(dialog, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
      }
      SendDlgItemMessageA(dialog, kList, LB_SETSEL, TRUE, 2);
      // Posted, not sent: the message waits in the queue until WM_INITDIALOG has returned.
      EXPECT_TRUE(PostDialogMessage(dialog, kPrivate, 0, 0));
      return TRUE;
    case WM_COMMAND:
      // The control's id is in the low word and the notification code in the high word. The
      // command is recorded before Cancel ends the dialog.
      TheSeen().commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
      if (LOWORD(wParam) == IDCANCEL) EndDialog(dialog, IDCANCEL);
      return TRUE;
    case kPrivate:
      ++TheSeen().privateMessages;
      return TRUE;
    default:
      return FALSE;
  }
}

LRESULT Send(CWnd& dialog, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendDlgItemMessageA(dialog.m_hWnd, kList, message, wParam, lParam);
}

TEST(ListBox, SelectionByProgramAndByClick) {
  RegisterListTemplate();
  TheSeen() = {};
  Driver driver;
  // The steps must be queued before DialogBoxParamA below, which blocks until the dialog ends;
  // they run while it is open.
  driver.QueueDialog([](DialogRobot& robot) {
    CWnd& dialog = robot.Dialog();
    EXPECT_EQ(TheSeen().privateMessages, 1) << "the posted message arrives once the dialog runs";
    EXPECT_EQ(Send(dialog, LB_GETCOUNT), 3);
    EXPECT_EQ(Send(dialog, LB_GETSELCOUNT), 1);
    EXPECT_EQ(Send(dialog, LB_GETSEL, 2), 1);
    // Three lines have the indexes 0 to 2, so 3 is already an error.
    EXPECT_EQ(Send(dialog, LB_GETSEL, 3), LB_ERR);
    EXPECT_EQ(Send(dialog, LB_SETSEL, TRUE, 5), LB_ERR);
    // Index -1 stands for every line, which raises the count from 1 to 3.
    EXPECT_EQ(Send(dialog, LB_SETSEL, TRUE, -1), 0);
    EXPECT_EQ(Send(dialog, LB_GETSELCOUNT), 3);
    // Takes "Alpha" out again, leaving "Beta" and "Gamma" selected for the clicks below.
    EXPECT_EQ(Send(dialog, LB_SETSEL, FALSE, 0), 0);
    // Lets any notification still in the queue arrive, so that the empty list below means
    // something.
    Driver::ProcessEvents();
    EXPECT_TRUE(TheSeen().commands.empty()) << "a program's selection is not announced";

    // A click toggles its line, moves the caret there and is announced.
    robot.ClickListItem(kList, 1);
    EXPECT_EQ(Send(dialog, LB_GETSEL, 1), 0);
    EXPECT_EQ(Send(dialog, LB_GETCARETINDEX), 1);
    // The first click switched "Beta" off; this one switches "Alpha" on, and "Gamma" stays
    // selected throughout.
    robot.ClickListItem(kList, 0);
    EXPECT_EQ(Send(dialog, LB_GETSEL, 0), 1);
    EXPECT_EQ(Send(dialog, LB_GETSEL, 2), 1);
    EXPECT_EQ(Send(dialog, LB_GETCARETINDEX), 0);
    EXPECT_EQ(TheSeen().commands,
              (std::vector<std::pair<int, UINT>>{{kList, LBN_SELCHANGE}, {kList, LBN_SELCHANGE}}));

    EXPECT_EQ(Send(dialog, LB_RESETCONTENT), 0);
    EXPECT_EQ(Send(dialog, LB_GETCOUNT), 0);
    // Cancel ends the modal loop; without it DialogBoxParamA would not return. It comes after the
    // check of the commands, since it adds one itself.
    robot.Click(IDCANCEL);
  });
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCE(kListTemplate), nullptr, &ListProc, 0), IDCANCEL);
  EXPECT_TRUE(driver.Errors().empty());
}

// What the rich edit's stream reads from.
struct Source {
  std::string bytes;
  std::size_t at = 0;
  LONG chunk = 7;  // small, so that a text crosses several calls
};
// Hands out the next piece: the smallest of what is left, what the buffer holds and the chunk.
// With a buffer of at least 7 bytes, the 22 bytes of the plain text below come as 7, 7, 7 and 1. A
// count of 0 then marks the end, while the return value 0 means no error.
DWORD ReadSource(DWORD_PTR cookie, BYTE* buffer, LONG size, LONG* read) {
  auto* source = reinterpret_cast<Source*>(cookie);
  const std::size_t count = std::min<std::size_t>({source->bytes.size() - source->at, static_cast<std::size_t>(size),
                                                   static_cast<std::size_t>(source->chunk)});
  source->bytes.copy(reinterpret_cast<char*>(buffer), count, source->at);
  source->at += count;
  *read = static_cast<LONG>(count);
  return 0;
}

TEST(RichEdit, ReplacesAControlAndStreamsRichTextIn) {
  RegisterListTemplate();
  Driver driver;
  driver.QueueDialog([](DialogRobot& robot) {
    HWND dialog = robot.Dialog().m_hWnd;
    QWidget* before = robot.Item(kText)->GetWidget();
    // The geometry is copied now, because the item has another widget after the replacement.
    const QRect place = before->geometry();
    HWND rich = ReplaceDialogItem(dialog, kText, WC_RICHEDIT, WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY);
    ASSERT_NE(rich, nullptr);
    EXPECT_EQ(GetDlgItem(dialog, kText), rich);
    auto* edit = qobject_cast<QTextEdit*>(robot.Item(kText)->GetWidget());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->geometry(), place);
    EXPECT_TRUE(edit->isReadOnly());
    // An id that no control has gives no window.
    EXPECT_EQ(ReplaceDialogItem(dialog, 4242, WC_RICHEDIT, WS_CHILD), nullptr);

    Source source{"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Terms of \\b use\\b0\\par Second \\'e9t\\'e9}"};
    EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&source), 0, &ReadSource};
    // The message returns the number of bytes read, so this also shows that the whole source was
    // consumed.
    EXPECT_EQ(SendDlgItemMessageA(dialog, kText, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream)),
              static_cast<LRESULT>(source.bytes.size()));
    // The font table leaves no text behind, \par becomes a line break, and the byte E9 becomes the
    // two UTF-8 bytes C3 A9.
    EXPECT_EQ(edit->toPlainText().toStdString(), "Terms of use\nSecond \xC3\xA9t\xC3\xA9");
    std::string text;
    robot.Dialog().GetDlgItemText(kText, text);
    EXPECT_EQ(text, "Terms of use\r\nSecond \xE9t\xE9") << "the window text is Windows-1252 with CR LF";

    Source plain{"plain {text}\r\nline two"};
    EDITSTREAM plainStream{reinterpret_cast<DWORD_PTR>(&plain), 0, &ReadSource};
    // The new stream replaces the earlier text. As SF_TEXT the braces are ordinary characters, and
    // CR LF counts as one line break.
    SendDlgItemMessageA(dialog, kText, EM_STREAMIN, SF_TEXT, reinterpret_cast<LPARAM>(&plainStream));
    EXPECT_EQ(edit->toPlainText().toStdString(), "plain {text}\nline two");
    robot.Click(IDCANCEL);
  });
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCE(kListTemplate), nullptr, &ListProc, 0), IDCANCEL);
  EXPECT_TRUE(driver.Errors().empty());
}

TEST(RichTextReader, KeepsTextParagraphsAndEmphasis) {
  struct Case {
    const char* rtf;
    const char* plain;
  };
  const Case cases[] = {
      {"{\\rtf1 Hello\\par World\\line end}", "Hello\nWorld\nend"},
      {"{\\rtf1{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
       "{\\stylesheet{\\s0 Normal;}}{\\info{\\title Secret}}Body}",
       "Body"},
      {"{\\rtf1{\\*\\generator Writer 1.0;}{\\*\\unknowndest ignored}Kept}", "Kept"},
      {"{\\rtf1 {\\pict\\wmetafile8 0a0b0c}Text}", "Text"},
      {"{\\rtf1 caf\\'e9 \\'80 \\'93q\\'94}", "caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D"},
      {"{\\rtf1\\uc1 a\\u8364?b\\u-3913?c}", "a\xE2\x82\xAC" "b\xEF\x82\xB7" "c"},
      {"{\\rtf1\\uc2 x\\u233\\'3f\\'3fy}", "x\xC3\xA9y"},
      {"{\\rtf1 a\\\\b\\{c\\}\\tab d}", "a\\b{c}\td"},
      {"{\\rtf1 split\r\nacross\r\nlines}", "splitacrosslines"},
  };
  for (const Case& c : cases) EXPECT_EQ(RichTextPlain(ReadRichText(c.rtf)), c.plain) << c.rtf;

  // The inner group inherits bold and adds italic, and its closing brace takes only the italic
  // away. The first space after \b0 ends the control word and the second is text, hence " end".
  // \plain drops all emphasis.
  const std::vector<RichTextRun> runs = ReadRichText("{\\rtf1 plain \\b bold {\\i both}\\b0  end\\i1 x\\plain y}");
  // No empty run may appear between the closing brace and \b0. Stopping here on another count also
  // keeps the loop within the six expected entries.
  ASSERT_EQ(runs.size(), 6u);
  const RichTextRun expected[] = {{"plain ", false, false}, {"bold ", true, false}, {"both", true, true},
                                  {" end", false, false},  {"x", false, true},     {"y", false, false}};
  for (std::size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].text, expected[i].text) << i;
    EXPECT_EQ(runs[i].bold, expected[i].bold) << i;
    EXPECT_EQ(runs[i].italic, expected[i].italic) << i;
  }
}

}  // namespace
}  // namespace mfc::test
