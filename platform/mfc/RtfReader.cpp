/*
 * Turns RTF into runs of UTF-8 text that share one bold and italic setting. Reader goes through
 * the input once: braces save and restore the formatting state, backslashes lead to
 * ControlSequence, and other bytes go through Byte to Character, which appends to the runs. Input
 * that ends early, even inside a control word or an open group, simply ends the reading with the
 * runs gathered so far.
 */
#include "platform/mfc/RtfReader.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>

namespace mfc {
namespace {

// Writes one to four bytes depending on the size of the code. For example 0x2019 takes the
// three-byte branch and becomes E2 80 99.
void AppendUtf8(std::string* out, std::uint32_t code) {
  if (code < 0x80) {
    out->push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (code >> 6)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (code >> 12)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (code >> 18)));
    out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// The characters of 0x80 to 0x9F in Windows-1252 (0 where it has none).
constexpr std::uint16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Groups whose text is not part of the document.
constexpr std::string_view kSkippedDestinations[] = {
    "fonttbl",   "colortbl",  "stylesheet", "info",     "pict",       "object",    "header",   "headerl",
    "headerr",   "headerf",   "footer",     "footerl",  "footerr",    "footerf",   "footnote", "fldinst",
    "listtable", "listoverridetable", "rsidtbl", "generator", "filetbl", "revtbl", "themedata",
    "colorschememapping", "latentstyles", "datastore", "xmlnstbl", "pgdsctbl", "bkmkstart", "bkmkend"};

// Control words that stand for one character.
struct CharacterWord {
  std::string_view word;
  std::uint32_t code;
};
constexpr CharacterWord kCharacterWords[] = {
    {"par", '\n'},        {"line", '\n'},       {"sect", '\n'},       {"page", '\n'},
    {"tab", '\t'},        {"emdash", 0x2014},   {"endash", 0x2013},   {"bullet", 0x2022},
    {"lquote", 0x2018},   {"rquote", 0x2019},   {"ldblquote", 0x201C}, {"rdblquote", 0x201D},
    {"emspace", ' '},     {"enspace", ' '},     {"qmspace", ' '}};

// The settings that a group inherits from the one around it and that its closing brace undoes.
struct GroupState {
  bool bold = false;
  bool italic = false;
  bool skip = false;
  int unicodeSkip = 1;
};

class Reader {
 public:
  explicit Reader(std::string_view rtf) : rtf_(rtf) {}

  std::vector<RichTextRun> Read() {
    while (at_ < rtf_.size()) {
      const char c = rtf_[at_++];
      if (c == '{') {
        // The current state is saved but not reset, so a nested group starts with the outer bold,
        // italic and skip. A group inside a skipped one is therefore skipped too.
        stack_.push_back(state_);
        pendingSkip_ = 0;
      } else if (c == '}') {
        // A closing brace with no open group is ignored.
        if (!stack_.empty()) {
          state_ = stack_.back();
          stack_.pop_back();
        }
        pendingSkip_ = 0;
      } else if (c == '\\') {
        ControlSequence();
      } else if (c != '\r' && c != '\n') {
        // Raw line breaks never get here: in RTF they only wrap the source, and \par or \line
        // makes the visible break.
        Byte(static_cast<unsigned char>(c));
      }
    }
    // Moves the runs out, so a Reader can be read only once.
    return std::move(runs_);
  }

 private:
  void ControlSequence() {
    if (at_ >= rtf_.size()) return;
    const char c = rtf_[at_];
    if (!std::isalpha(static_cast<unsigned char>(c))) {
      ++at_;
      ControlSymbol(c);
      return;
    }
    const std::size_t start = at_;
    while (at_ < rtf_.size() && std::isalpha(static_cast<unsigned char>(rtf_[at_]))) ++at_;
    const std::string_view word = rtf_.substr(start, at_ - start);
    bool hasParameter = false;
    long parameter = 0;
    const std::size_t numberStart = at_;
    if (at_ < rtf_.size() && (rtf_[at_] == '-' || std::isdigit(static_cast<unsigned char>(rtf_[at_])))) {
      ++at_;
      while (at_ < rtf_.size() && std::isdigit(static_cast<unsigned char>(rtf_[at_]))) ++at_;
      const std::string number(rtf_.substr(numberStart, at_ - numberStart));
      parameter = std::strtol(number.c_str(), nullptr, 10);
      // A lone minus sign is consumed but does not count as a parameter.
      hasParameter = number != "-";
    }
    // A single space ends the control word and belongs to it; any further space is text.
    if (at_ < rtf_.size() && rtf_[at_] == ' ') ++at_;
    Word(word, hasParameter, parameter);
  }

  void ControlSymbol(char c) {
    switch (c) {
      case '\\':
      case '{':
      case '}':
        Byte(static_cast<unsigned char>(c));
        break;
      case '\'': {
        if (at_ + 2 > rtf_.size()) return;
        const std::string hex(rtf_.substr(at_, 2));
        at_ += 2;
        char* end = nullptr;
        const unsigned long value = std::strtoul(hex.c_str(), &end, 16);
        // Both digits must be hexadecimal, otherwise the two characters are dropped. \'92 gives
        // byte 0x92, which Byte turns into 0x2019.
        if (end == hex.c_str() + 2) Byte(static_cast<unsigned char>(value));
        break;
      }
      case '*':
        // Hides the rest of the group, as \* marks a destination that a reader may ignore; the
        // closing brace restores the flag.
        state_.skip = true;
        break;
      case '~':
        Character(0xA0);
        break;
      case '_':
        Character('-');
        break;
      case '\r':
      case '\n':
        Character('\n');
        break;
      default:  // \- (optional hyphen), \| and the rest: nothing to show
        break;
    }
  }

  void Word(std::string_view word, bool hasParameter, long parameter) {
    // A control word ends any fallback still being skipped, so a short fallback cannot swallow
    // later text.
    pendingSkip_ = 0;
    for (std::string_view skipped : kSkippedDestinations) {
      if (word == skipped) {
        state_.skip = true;
        return;
      }
    }
    if (word == "b") {
      // \b and \b1 switch bold on, \b0 switches it off.
      state_.bold = !hasParameter || parameter != 0;
    } else if (word == "i") {
      state_.italic = !hasParameter || parameter != 0;
    } else if (word == "plain") {
      state_.bold = state_.italic = false;
    } else if (word == "uc") {
      if (hasParameter && parameter >= 0) state_.unicodeSkip = static_cast<int>(parameter);
    } else if (word == "u" && hasParameter) {
      // RTF writes the parameter as a signed 16-bit number, so codes above 32767 arrive negative:
      // -3913 becomes 61623 (0xF0B7).
      long code = parameter < 0 ? parameter + 65536 : parameter;
      if (code < 0 || code > 0x10FFFF) code = '?';
      Character(static_cast<std::uint32_t>(code));
      pendingSkip_ = state_.unicodeSkip;
    } else {
      for (const CharacterWord& character : kCharacterWords) {
        if (word == character.word) {
          Character(character.code);
          return;
        }
      }
    }
  }

  // A byte of text in Windows-1252, unless it is a \u fallback.
  void Byte(unsigned char byte) {
    if (pendingSkip_ > 0) {
      --pendingSkip_;
      return;
    }
    if (byte >= 0x80 && byte < 0xA0 && kHighControls[byte - 0x80] != 0) {
      Character(kHighControls[byte - 0x80]);
    } else {
      // Outside 0x80 to 0x9F, Windows-1252 and Unicode have the same codes, so the byte is used as
      // it is.
      Character(byte);
    }
  }

  void Character(std::uint32_t code) {
    if (state_.skip) return;
    // A new run starts only when the formatting differs from the last run's, so neighbouring runs
    // always differ and none is empty.
    if (runs_.empty() || runs_.back().bold != state_.bold || runs_.back().italic != state_.italic) {
      runs_.push_back(RichTextRun{"", state_.bold, state_.italic});
    }
    AppendUtf8(&runs_.back().text, code);
  }

  // Only a view: the caller's text must outlive the Reader.
  std::string_view rtf_;
  std::size_t at_ = 0;
  GroupState state_;
  std::vector<GroupState> stack_;
  int pendingSkip_ = 0;
  std::vector<RichTextRun> runs_;
};

}  // namespace

std::vector<RichTextRun> ReadRichText(std::string_view rtf) { return Reader(rtf).Read(); }

std::string RichTextPlain(const std::vector<RichTextRun>& runs) {
  std::string text;
  for (const RichTextRun& run : runs) text += run.text;
  return text;
}

}  // namespace mfc
