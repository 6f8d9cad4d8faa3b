// Internal to platform/mfc (the rich edit control and its tests). A small reader of rich text: it
// keeps the text with its paragraphs, and bold and italic, and leaves everything else out
// (fonts, colours, styles, document information, pictures, fields' instructions and every group
// marked ignorable with \*). Bytes written \'hh are Windows-1252; \uN gives a character by number
// and skips the \ucN fallback characters after it (one unless set).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mfc {

struct RichTextRun {
  std::string text;  // UTF-8; a paragraph or line end is "\n", a tab "\t"
  bool bold = false;
  bool italic = false;
};

// The runs in document order, neighbours of the same look joined.
std::vector<RichTextRun> ReadRichText(std::string_view rtf);

// The runs' text, joined.
std::string RichTextPlain(const std::vector<RichTextRun>& runs);

}  // namespace mfc
