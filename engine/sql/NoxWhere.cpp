// The where and order-by parser: condition text -> expression tree -> folded tree -> flat where
// clause with its mode and key plan; order text -> sort list.
//
// The grammar is read top-down by the text's class (and/or, comparisons, operand chains), each
// level splitting off one operand at a time and handing parenthesised parts down a level; an
// operand chain is built by precedence climbing. Every level of that descent is counted and the
// tree's size is capped, so no input can exhaust the stack.
#include "engine/sql/NoxWhere.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/NoxCompare.h"
#include "engine/NoxEnvironment.h"
#include "engine/NoxSchema.h"
#include "engine/sql/NoxCreateParse.h"
#include "engine/sql/NoxFunctions.h"

namespace {

using nox::sqltext::IsBlankOrTab;
using nox::sqltext::IsDigit;
using nox::sqltext::KeywordStartsAt;
using nox::sqltext::KeywordThenBlank;
using nox::sqltext::SkipBlanks;
using nox::sqltext::IsKeyword;
using nox::sqltext::SkipQuotedLiteral;
using nox::sqltext::Trim;
using nox::sqltext::TrimView;

// Bounds of what a condition may be: levels of descent (two per parenthesis level), the reading
// those levels do, nodes of the tree before folding, and entries of each where-clause array (their
// counts are single bytes).
constexpr int kMaxDescent = 100;
// Levels read their own text only, so a condition read a few times over is parsed in time and
// memory linear in its length; the slack lets short texts nest as deep as the limits allow.
constexpr std::size_t kReadingPerByte = 8;
constexpr std::size_t kReadingSlack = std::size_t{1} << 16;
constexpr int kMaxNodes = 1024;
constexpr int kMaxEntries = 255;
constexpr std::size_t kWhereWordSize = 128;
constexpr std::size_t kSortNameSize = 128;
constexpr std::uint16_t kRecordsForKeyPlan = 64;

constexpr const char* kSyntaxError = "SQL Syntax Error!";
constexpr const char* kValueDescriber = "Unrecognized Value Describer [%s]!";
constexpr const char* kNeedOperator = "Need Operator between [%s] and [%s]!";


// "<", "=" or ">": a character of a comparison.
bool IsComparisonChar(char c) { return c == '<' || c == '=' || c == '>'; }

// What the scans of a condition text stop at, by character: most characters are none of these,
// and a scan passes them with one look-up.
constexpr std::uint8_t kQuoteChar = 1;      // '
constexpr std::uint8_t kParenChar = 2;      // ( )
constexpr std::uint8_t kArithChar = 4;      // % * + - /
constexpr std::uint8_t kCompareChar = 8;    // < = >
constexpr std::uint8_t kAndOrLetter = 16;   // a o, either case: and, or
constexpr std::uint8_t kIsLikeLetter = 32;  // i l: is, like
constexpr std::uint8_t kNotLetter = 64;     // n: not

struct CharKinds {
  std::uint8_t of[256] = {};
  constexpr CharKinds() {
    const auto mark = [this](const char* chars, std::uint8_t kind) {
      for (const char* c = chars; *c; ++c) of[static_cast<unsigned char>(*c)] |= kind;
    };
    mark("'", kQuoteChar);
    mark("()", kParenChar);
    mark("%*+-/", kArithChar);
    mark("<=>", kCompareChar);
    mark("aoAO", kAndOrLetter);
    mark("ilIL", kIsLikeLetter);
    mark("nN", kNotLetter);
  }
};
constexpr CharKinds kCharKinds;

std::uint8_t KindOf(char c) { return kCharKinds.of[static_cast<unsigned char>(c)]; }

// A word counts when the start, a blank, a tab or a quote precedes it.
bool WordStartsAt(std::string_view text, std::size_t at) {
  return at == 0 || IsBlankOrTab(text[at - 1]) || text[at - 1] == '\'';
}

// `word` at `at` as a word of its own, followed by a blank or a tab.
bool KeywordAt(std::string_view text, std::size_t at, std::string_view word) {
  // Most characters begin no keyword: their first letter decides before anything else is read.
  return at < text.size() && NoxCharToUpper(text[at]) == NoxCharToUpper(word[0]) && WordStartsAt(text, at) &&
         KeywordThenBlank(text, at, word);
}

// True when the text holds nothing but white space.
bool AllSpace(std::string_view text) {
  for (const char c : text) {
    if (!nox::sqltext::IsSpace(c)) return false;
  }
  return true;
}

// Index of the ")" that closes the "(" at `at`, quotes skipped; npos when there is none.
std::size_t MatchParen(std::string_view text, std::size_t at) {
  int depth = 0;
  for (std::size_t i = at; i < text.size(); ++i) {
    if (text[i] == '\'') {
      const std::size_t next = SkipQuotedLiteral(text, i);
      if (next == std::string::npos) return std::string::npos;
      i = next - 1;
    } else if (text[i] == '(') {
      ++depth;
    } else if (text[i] == ')' && --depth == 0) {
      return i;
    }
  }
  return std::string::npos;
}

// Index of the first comma outside quotes and parentheses; npos when there is none.
std::size_t TopLevelComma(std::string_view text) {
  const nox::sqltext::TopLevelScan scan = nox::sqltext::ScanTopLevel(text, ",", false);
  return scan.at == text.size() ? std::string::npos : scan.at;
}

// Outside quotes: as many "(" as ")", as many "[" as "]", and every quote closed.
bool BracketsBalance(std::string_view text) {
  int parens = 0;
  int brackets = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    switch (text[i]) {
      case '\'': {
        const std::size_t next = SkipQuotedLiteral(text, i);
        if (next == std::string::npos) return false;
        i = next - 1;
        break;
      }
      case '(': ++parens; break;
      case ')': --parens; break;
      case '[': ++brackets; break;
      case ']': --brackets; break;
      default: break;
    }
  }
  return parens == 0 && brackets == 0;
}

// Whether a minus sign written after `out` stands where an operand is expected.
bool MinusIsUnary(const std::string& out) {
  std::size_t end = out.size();
  while (end > 0 && IsBlankOrTab(out[end - 1])) --end;
  if (end == 0) return true;
  if (std::strchr("(><=,", out[end - 1])) return true;
  const auto wordBefore = [&](const char* word) {
    const std::size_t n = std::strlen(word);
    return end > n && IsBlankOrTab(out[end - n - 1]) && KeywordStartsAt(out, end - n, word);
  };
  return wordBefore("and") || wordBefore("not") || wordBefore("or");
}

// Whether some point of the text nests deeper than NOX_WHERE_MAX_NESTING. A not takes the rest
// of its level as its operand, so every later point of that level lies inside it; the not of
// "is not null" negates nothing. One pass, no copy: a text too deep for the parser, which copies
// each operand on its way down, is refused before that can cost memory per level.
bool NestsTooDeep(std::string_view text) {
  std::vector<int> notsOnLevel{0};  // per open parenthesis level, the nots read on it so far
  int depth = 0;                    // open parentheses plus every open level's nots
  const auto wordStart = [&](std::size_t at) {
    const char before = at == 0 ? ' ' : text[at - 1];
    return IsBlankOrTab(before) || before == '\'' || before == '(' || before == ',';
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if ((KindOf(c) & (kQuoteChar | kParenChar | kIsLikeLetter | kNotLetter)) == 0) continue;
    if (c == '\'') {
      const std::size_t next = SkipQuotedLiteral(text, i);
      if (next == std::string::npos) return false;  // the grammar reports the open quote
      i = next - 1;
    } else if (c == '(') {
      notsOnLevel.push_back(0);
      ++depth;
    } else if (c == ')') {
      if (notsOnLevel.size() > 1) {
        depth -= 1 + notsOnLevel.back();
        notsOnLevel.pop_back();
      }
    } else if (NoxCharToUpper(c) == 'I' && wordStart(i) && KeywordThenBlank(text, i, "is")) {
      const std::size_t next = SkipBlanks(text, i + 2);
      i = KeywordThenBlank(text, next, "not") ? next + 2 : i + 1;
    } else if (NoxCharToUpper(c) == 'N' && wordStart(i) && KeywordThenBlank(text, i, "not")) {
      ++notsOnLevel.back();
      ++depth;
      i += 2;
    }
    if (depth > NOX_WHERE_MAX_NESTING) return true;
  }
  return false;
}

// What may stand between two operands (not is a prefix, is null and is not null are postfix).
bool IsTwoOperandOperator(std::uint16_t code) {
  return code != 0 && code != NOX_OP_NOT && code != NOX_OP_ISNULL && code != NOX_OP_ISNOTNULL;
}

void FreeKeyPlan(NOX_KEYPLAN* plan) {
  if (!plan) return;
  FreeKeyPlan(plan->left);
  FreeKeyPlan(plan->right);
  delete plan;
}

// --- The condition grammar -----------------------------------------------------------------

enum class Form { kParen, kText, kField, kNumber, kBoolean, kFunction, kDateTime, kNone };

// Whether a number constant's text is a real (else an integer): a '.' anywhere makes it one.
bool IsRealNumber(std::string_view text) { return text.find('.') != std::string_view::npos; }

// An operand's text is a view of the condition text it was read from.
struct Operand {
  std::string_view text;
  Form form = Form::kNone;
};

// An operand text without its white space and the parentheses that enclose all of it. Most
// operands have none, and are only viewed; the rest are stripped as the create parser strips.
std::string_view StripOperand(std::string_view operand, std::string* held) {
  const std::string_view text = TrimView(operand);
  if (text.empty() || text[0] != '(') return text;
  held->assign(text);
  StripParens(held->data());
  held->resize(std::strlen(held->c_str()));
  return *held;
}

class Parser {
 public:
  // `length` is the length of the whole text, which sets how much reading the parse may do.
  Parser(NOX_DB* db, std::size_t length)
      : db_(db),
        functions_(db->environment ? db->environment->GetFunctionTable() : nullptr),
        reading_(kReadingPerByte * length + kReadingSlack) {}

  NoxExprPtr ParseExpr(std::string_view text, int cls) {
    Descent descent(this, text);
    if (!descent.ok) return nullptr;
    if (cls == 2) return ParseOperandChain(text);
    if (cls < 0) return Fail(kSyntaxError);
    if (cls == 0 && KeywordAt(text, 0, "not")) return ParseNot(text.substr(3));

    // The rest is read as a view of the text's tail, which each operand and operator read cut
    // off at its head.
    std::string_view operand;
    std::string_view rest = text;
    if (!SplitOperand(&rest, cls, &operand)) return nullptr;
    NoxExprPtr root = ParseSub(operand);
    if (!root) return nullptr;
    NOX_EXPRNODE* last = root.get();
    while (!AllSpace(rest)) {
      std::size_t end = 0;
      const std::uint16_t code = PeekOperator(rest, &end);
      if (code == NOX_OP_ISNULL || code == NOX_OP_ISNOTNULL) {
        // A postfix test ends the text and takes the operand before it.
        if (!AllSpace(rest.substr(end))) return Fail(kSyntaxError);
        NoxExprPtr node = NewOperator(code);
        if (!node) return nullptr;
        if (last == root.get()) {
          Attach(node.get(), &node->left, std::move(root));
          root = std::move(node);
        } else {
          NOX_EXPRNODE* parent = last->parent;
          NoxExprPtr& slot = parent->right.get() == last ? parent->right : parent->left;
          Attach(node.get(), &node->left, std::move(slot));
          Attach(parent, &slot, std::move(node));
        }
        break;
      }
      if (!IsTwoOperandOperator(code)) {
        NoxSetError(db_, kNeedOperator, std::string(operand).c_str(), Trim(rest).c_str());
        return nullptr;
      }
      rest.remove_prefix(end);
      if (!SplitOperand(&rest, cls, &operand)) return nullptr;
      NoxExprPtr right = ParseSub(operand);
      if (!right) return nullptr;
      NOX_EXPRNODE* added = right.get();
      if (!InsertOperator(&root, last, std::move(right), code)) return nullptr;
      last = added;
    }
    return root;
  }

  // One comparison of the common condition (below): a field, the comparison, the constant.
  struct Comparison {
    std::string_view field;
    std::uint16_t code = 0;
    std::string_view value;    // a number, or a quoted text with its quotes
    std::uint16_t joiner = 0;  // the and / or that follows; 0 for the last
  };
  // Longer chains are left to the levels, whose limits then apply as they always did.
  static constexpr std::size_t kMaxComparisons = 32;

  // The common condition: comparisons of a field with a number or a quoted text, joined by and /
  // or, each token set off by blanks or tabs where the grammar wants them, read in one pass into
  // parts[0..*count). False for any other text.
  static bool ReadComparisons(std::string_view text, Comparison (&parts)[kMaxComparisons], std::size_t* count) {
    *count = 0;
    std::size_t at = 0;
    const std::size_t n = text.size();
    for (;;) {
      if (*count == kMaxComparisons) return false;
      Comparison& part = parts[(*count)++];
      part = Comparison{};
      // A field name begins with a letter or "_" (a digit or "." begins a number) and is no word
      // the grammar gives a meaning.
      if (at == n || !(IsNameStart(text[at]))) return false;
      std::size_t end = nox::sqltext::NameRunEnd(text, at);
      part.field = text.substr(at, end - at);
      if (IsGrammarWord(part.field)) return false;
      at = SkipBlanks(text, end);
      part.code = ComparisonAt(text, &at);
      if (part.code == 0) return false;
      at = SkipBlanks(text, at);
      if (at == n) return false;
      if (text[at] == '\'') {
        end = SkipQuotedLiteral(text, at);
        if (end == std::string_view::npos) return false;
      } else if (IsDigit(text[at])) {
        end = nox::sqltext::NameRunEnd(text, at);
      } else {
        return false;
      }
      part.value = text.substr(at, end - at);
      if (end == n) return true;
      if (!IsBlankOrTab(text[end])) return false;
      at = SkipBlanks(text, end);
      end = nox::sqltext::NameRunEnd(text, at);
      const std::string_view word = text.substr(at, end - at);
      if (IsKeyword(word, "and")) {
        part.joiner = NOX_OP_AND;
      } else if (IsKeyword(word, "or")) {
        part.joiner = NOX_OP_OR;
      } else {
        return false;
      }
      if (end == n || !IsBlankOrTab(text[end])) return false;
      at = SkipBlanks(text, end);
    }
  }

  // The common condition read into the tree the levels below would build from it, without their
  // rescans of each part. Null for any other text (nothing is built and no message set): the
  // levels read it then.
  NoxExprPtr ParseComparisons(std::string_view text) {
    Comparison parts[kMaxComparisons];
    std::size_t count = 0;
    if (!ReadComparisons(text, parts, &count)) return nullptr;

    NoxExprPtr root;
    NOX_EXPRNODE* last = nullptr;
    std::uint16_t joiner = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const Comparison& part = parts[i];
      NoxExprPtr field = NewLeaf(NOX_LEAF_FIELD, part.field);
      if (!field) return nullptr;
      NoxExprPtr value = part.value[0] == '\'' ? NewLeaf(NOX_LEAF_TEXT, part.value.substr(1, part.value.size() - 2))
                                               : MakeNumber(part.value);
      if (!value) return nullptr;
      NoxExprPtr comparison = NewOperator(part.code);
      if (!comparison) return nullptr;
      Attach(comparison.get(), &comparison->left, std::move(field));
      Attach(comparison.get(), &comparison->right, std::move(value));
      NOX_EXPRNODE* added = comparison.get();
      if (!root) {
        root = std::move(comparison);
      } else if (!InsertOperator(&root, last, std::move(comparison), joiner)) {
        return nullptr;
      }
      last = added;
      joiner = part.joiner;
    }
    return root;
  }

  // The level of operands and operators without splitting, by precedence.
  NoxExprPtr ParseOperandChain(std::string_view text) {
    Descent descent(this, text);
    if (!descent.ok) return nullptr;
    std::string_view rest = text;
    Operand operand;
    NoxExprPtr root = ReadAndMakeOperand(&rest, &operand);
    if (!root) return nullptr;
    NOX_EXPRNODE* last = root.get();
    while (!AllSpace(rest)) {
      std::size_t end = 0;
      const std::uint16_t code = PeekOperator(rest, &end);
      if (!IsTwoOperandOperator(code)) {
        NoxSetError(db_, kNeedOperator, std::string(operand.text).c_str(), Trim(rest).c_str());
        return nullptr;
      }
      rest.remove_prefix(end);
      NoxExprPtr right = ReadAndMakeOperand(&rest, &operand);
      if (!right) return nullptr;
      NOX_EXPRNODE* added = right.get();
      if (!InsertOperator(&root, last, std::move(right), code)) return nullptr;
      last = added;
    }
    return root;
  }

 private:
  // Counts one level of descent for as long as it lives, and the reading of its text, which
  // each level scans a few times over.
  struct Descent {
    Descent(Parser* p, std::string_view text) : parser(p) {
      ok = ++parser->depth_ <= kMaxDescent && text.size() <= parser->reading_;
      if (ok) parser->reading_ -= text.size();
      if (!ok) NoxSetError(parser->db_, "%s", kSyntaxError);
    }
    ~Descent() { --parser->depth_; }
    Parser* parser;
    bool ok = false;
  };

  std::nullptr_t Fail(const char* message) {
    if (db_->errorText[0] == '\0') NoxSetError(db_, "%s", message);
    return nullptr;
  }

  NoxExprPtr NewNode() {
    if (++nodes_ > kMaxNodes) return Fail(kSyntaxError);
    return std::make_unique<NOX_EXPRNODE>();
  }
  NoxExprPtr NewOperator(std::uint16_t code) {
    NoxExprPtr node = NewNode();
    if (node) node->code = code;
    return node;
  }
  NoxExprPtr NewLeaf(std::uint16_t kind, std::string_view text) {
    NoxExprPtr node = NewNode();
    if (!node) return nullptr;
    node->leaf = 1;
    node->code = kind;
    node->text = text;
    return node;
  }

  static void Attach(NOX_EXPRNODE* parent, NoxExprPtr* slot, NoxExprPtr child) {
    if (child) child->parent = parent;
    *slot = std::move(child);
  }

  // Strips enclosing parentheses, classifies and parses one operand text.
  NoxExprPtr ParseSub(std::string_view operand) {
    std::string held;
    const std::string_view text = StripOperand(operand, &held);
    if (IsOneToken(text)) {
      // A name, a number or a quoted text alone classifies as an operand chain of one operand:
      // it is read as that chain reads it, through the same two levels, without the scans.
      const Descent expression(this, text);
      if (!expression.ok) return nullptr;
      const Descent chain(this, text);
      if (!chain.ok) return nullptr;
      std::string_view rest = text;
      Operand only;
      return ReadAndMakeOperand(&rest, &only);
    }
    return ParseExpr(text, ClassifyCondition(text));
  }

  static bool IsNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

  // A word that means more than a field name somewhere in a condition.
  static bool IsGrammarWord(std::string_view word) {
    if (word.size() < 2 || word.size() > 5) return false;  // most names: none of the words
    for (const char* keyword : {"and", "or", "not", "is", "like", "null", "true", "false", "dt"}) {
      if (IsKeyword(word, keyword)) return true;
    }
    return false;
  }

  // The comparison at *at, which moves behind it: its code, or 0 when none stands there.
  static std::uint16_t ComparisonAt(std::string_view text, std::size_t* at) {
    if (*at == text.size()) return 0;
    const char first = text[*at];
    const char second = *at + 1 < text.size() ? text[*at + 1] : '\0';
    std::uint16_t code = 0;
    std::size_t length = 1;
    if (first == '>') {
      code = second == '=' ? NOX_OP_GE : NOX_OP_GT;
      length = second == '=' ? 2 : 1;
    } else if (first == '<') {
      code = second == '=' ? NOX_OP_LE : second == '>' ? NOX_OP_NE : NOX_OP_LT;
      length = second == '=' || second == '>' ? 2 : 1;
    } else if (first == '=') {
      code = NOX_OP_EQ;
    }
    if (code != 0) *at += length;
    return code;
  }

  static bool IsOneToken(std::string_view text) {
    if (text.empty()) return false;
    if (text[0] == '\'') return SkipQuotedLiteral(text, 0) == text.size();
    return nox::sqltext::NameRunEnd(text, 0) == text.size();
  }

  // "not" followed by its operand, then optionally an operator and the rest as its right side:
  // not a = 1 and b = 2 or d = 3 groups as (not (a = 1)) and ((b = 2) or (d = 3)).
  NoxExprPtr ParseNot(std::string_view text) {
    std::string_view operand;
    std::string_view rest = text;
    if (!SplitOperand(&rest, 0, &operand)) return nullptr;
    NoxExprPtr child = ParseSub(operand);
    if (!child) return nullptr;
    NoxExprPtr node = NewOperator(NOX_OP_NOT);
    if (!node) return nullptr;
    Attach(node.get(), &node->left, std::move(child));
    if (AllSpace(rest)) return node;
    std::size_t end = 0;
    const std::uint16_t code = PeekOperator(rest, &end);
    if (!IsTwoOperandOperator(code)) {
      NoxSetError(db_, kNeedOperator, std::string(operand).c_str(), Trim(rest).c_str());
      return nullptr;
    }
    NoxExprPtr right = ParseSub(rest.substr(end));
    if (!right) return nullptr;
    NoxExprPtr top = NewOperator(code);
    if (!top) return nullptr;
    Attach(top.get(), &top->left, std::move(node));
    Attach(top.get(), &top->right, std::move(right));
    return top;
  }

  // Cuts the first operand off *rest (class 0: before and / or; class 1: before a comparison,
  // is or like), which keeps the operator at its head. *rest views the tail of a text, so what
  // follows it ends that text too.
  bool SplitOperand(std::string_view* rest, int cls, std::string_view* operand) {
    const std::string_view text = *rest;
    int depth = 0;
    std::size_t cut = text.size();
    const std::uint8_t stops = kQuoteChar | kParenChar | (cls == 0 ? kAndOrLetter : kCompareChar | kIsLikeLetter);
    for (std::size_t i = 0; i < text.size() && cut == text.size(); ++i) {
      const char c = text[i];
      if ((KindOf(c) & stops) == 0) continue;
      if (c == '\'') {
        const std::size_t next = SkipQuotedLiteral(text, i);
        if (next == std::string::npos) {
          NoxSetError(db_, "Unrecognized KeyWords [%s]!", std::string(text.substr(i)).c_str());
          return false;
        }
        i = next - 1;
        continue;
      }
      if (c == '(') {
        ++depth;
        continue;
      }
      if (c == ')') {
        if (--depth < 0) break;
        continue;
      }
      if (depth != 0) continue;
      const char letter = NoxCharToUpper(c);
      if (cls == 0) {
        if ((letter == 'A' && KeywordAt(text, i, "and")) || (letter == 'O' && KeywordAt(text, i, "or"))) cut = i;
      } else if (IsComparisonChar(c) || (letter == 'I' && KeywordAt(text, i, "is")) ||
                 (letter == 'L' && KeywordAt(text, i, "like"))) {
        cut = i;
      }
    }
    if (depth != 0) {
      NoxSetError(db_, "'(' and ')' mismatch of [%s]", std::string(text).c_str());
      return false;
    }
    *operand = TrimView(text.substr(0, cut));
    rest->remove_prefix(cut);
    return true;
  }

  // The operator at the head of `t` (after blanks): its code, 0 for none, and in *end where it
  // ends (the head when there is none).
  static std::uint16_t PeekOperator(std::string_view t, std::size_t* end) {
    const std::size_t at = SkipBlanks(t, 0);
    const auto wordThenBlank = [&](std::size_t from, const char* word) { return KeywordThenBlank(t, from, word); };
    // "null" followed by a blank, a tab or the end.
    const auto nullAt = [&](std::size_t from) {
      return KeywordStartsAt(t, from, "null") && (from + 4 == t.size() || IsBlankOrTab(t[from + 4]));
    };
    std::uint16_t code = 0;
    *end = at;
    struct Word {
      const char* word;
      std::uint16_t code;
    };
    static constexpr Word kWords[] = {{"like", NOX_OP_LIKE}, {"and", NOX_OP_AND}, {"not", NOX_OP_NOT}, {"or", NOX_OP_OR}};
    // Only a word the head's letter begins can stand there.
    const char first = at < t.size() ? NoxCharToUpper(t[at]) : '\0';
    for (const Word& w : kWords) {
      if (NoxCharToUpper(w.word[0]) == first && wordThenBlank(at, w.word)) {
        code = w.code;
        *end = at + std::strlen(w.word);
        break;
      }
    }
    if (code == 0 && first == 'I' && wordThenBlank(at, "is")) {
      const std::size_t next = SkipBlanks(t, at + 2);
      if (nullAt(next)) {
        code = NOX_OP_ISNULL;
        *end = next + 4;
      } else if (wordThenBlank(next, "not")) {
        const std::size_t after = SkipBlanks(t, next + 3);
        if (nullAt(after)) {
          code = NOX_OP_ISNOTNULL;
          *end = after + 4;
        }
      }
    }
    if (code == 0) {
      struct Symbol {
        const char* text;
        std::uint16_t code;
      };
      static constexpr Symbol kSymbols[] = {{">=", NOX_OP_GE}, {"<=", NOX_OP_LE}, {"<>", NOX_OP_NE}, {">", NOX_OP_GT},
                                            {"<", NOX_OP_LT},  {"=", NOX_OP_EQ},  {"+", NOX_OP_ADD}, {"-", NOX_OP_SUB},
                                            {"*", NOX_OP_MUL}, {"/", NOX_OP_DIV}, {"%", NOX_OP_MOD}};
      for (const Symbol& s : kSymbols) {
        if (t.substr(at).starts_with(s.text)) {
          code = s.code;
          *end = at + std::strlen(s.text);
          break;
        }
      }
    }
    if (code == 0) *end = 0;
    return code;
  }

  // Removes the operand at the head of `text` and says what it is. False for an operand that
  // does not read (its text is still given, for the message).
  static bool ReadOperand(std::string_view* text, Operand* operand) {
    std::string_view& t = *text;
    t.remove_prefix(SkipBlanks(t, 0));
    operand->form = Form::kNone;
    // An operand that does not read is named by the whole rest in the message.
    const auto unread = [&] {
      operand->text = TrimView(t);
      return false;
    };
    if (t.empty()) return unread();
    std::size_t end = std::string_view::npos;
    switch (t[0]) {
      case '(':
        if ((end = MatchParen(t, 0)) == std::string_view::npos) return unread();
        operand->form = Form::kParen;
        operand->text = t.substr(0, end + 1);
        t.remove_prefix(end + 1);
        return true;
      case '\'':
        if ((end = SkipQuotedLiteral(t, 0)) == std::string_view::npos) return unread();
        operand->form = Form::kText;
        operand->text = t.substr(0, end);
        t.remove_prefix(end);
        return true;
      case '[':
        if ((end = t.find(']')) == std::string_view::npos) return unread();
        operand->form = Form::kField;
        operand->text = TrimView(t.substr(1, end - 1));
        t.remove_prefix(end + 1);
        return true;
      default: break;
    }
    const std::size_t run = nox::sqltext::NameRunEnd(t, 0);
    if (run == 0) return unread();
    const std::string_view word = t.substr(0, run);
    const std::size_t next = SkipBlanks(t, run);
    if (next < t.size() && t[next] == '(') {
      if ((end = MatchParen(t, next)) == std::string_view::npos) return unread();
      operand->form = IsKeyword(word, "dt") ? Form::kDateTime : Form::kFunction;
      operand->text = t.substr(0, end + 1);
      t.remove_prefix(end + 1);
      return true;
    }
    operand->text = word;
    if (IsKeyword(word, "is") || IsKeyword(word, "like")) return true;  // no operand: kNone
    t.remove_prefix(run);
    if (IsDigit(word[0]) || word[0] == '.') {
      operand->form = Form::kNumber;
    } else if (IsKeyword(word, "true") || IsKeyword(word, "false")) {
      operand->form = Form::kBoolean;
    } else {
      operand->form = Form::kField;
    }
    return true;
  }

  NoxExprPtr ReadAndMakeOperand(std::string_view* rest, Operand* operand) {
    NoxExprPtr node;
    if (ReadOperand(rest, operand)) node = MakeOperandNode(*operand);
    if (!node && db_->errorText[0] == '\0') NoxSetError(db_, kValueDescriber, std::string(operand->text).c_str());
    return node;
  }

  NoxExprPtr MakeNumber(std::string_view text) {
    return NewLeaf(IsRealNumber(text) ? NOX_LEAF_REAL : NOX_LEAF_INTEGER, text);
  }

  NoxExprPtr MakeOperandNode(const Operand& operand) {
    switch (operand.form) {
      case Form::kParen: return ParseSub(operand.text);
      case Form::kText: return NewLeaf(NOX_LEAF_TEXT, operand.text.substr(1, operand.text.size() - 2));
      case Form::kField: return NewLeaf(NOX_LEAF_FIELD, operand.text);
      case Form::kNumber: return MakeNumber(operand.text);
      case Form::kBoolean: {
        NoxExprPtr leaf = NewLeaf(NOX_LEAF_BOOLEAN, std::string());
        if (leaf) leaf->value = IsKeyword(operand.text, "true") ? 1 : 0;
        return leaf;
      }
      case Form::kFunction: return MakeFunctionCall(operand.text);
      case Form::kDateTime: return MakeDateTime(operand.text);
      case Form::kNone: break;
    }
    return nullptr;
  }

  // Splits "name(arguments)" into the trimmed name and the trimmed argument text.
  static void SplitCall(std::string_view text, std::string_view* name, std::string_view* arguments) {
    const std::size_t open = text.find('(');
    *name = TrimView(text.substr(0, open));
    *arguments = TrimView(text.substr(open + 1, text.size() - open - 2));
  }

  // A call's argument: a quoted text, a number or a DT literal of two integers is a constant
  // leaf; anything else an expression.
  NoxExprPtr MakeArgument(std::string_view argument) {
    {
      std::string_view rest = argument;
      Operand operand;
      if (ReadOperand(&rest, &operand) && AllSpace(rest)) {
        if (operand.form == Form::kText || operand.form == Form::kNumber) return MakeOperandNode(operand);
        if (operand.form == Form::kDateTime && IsDateTimeLiteral(operand.text)) {
          return NewLeaf(NOX_LEAF_DATETIME, operand.text);
        }
      }
    }
    return ParseOperandChain(argument);
  }

  static bool IsDateTimeLiteral(std::string_view text) {
    std::string_view name;
    std::string_view arguments;
    SplitCall(text, &name, &arguments);
    const std::size_t comma = TopLevelComma(arguments);
    if (comma == std::string_view::npos) return false;
    bool dateError = false;
    bool timeError = false;
    NoxStrToInt32(Trim(arguments.substr(0, comma)).c_str(), &dateError);
    NoxStrToInt32(Trim(arguments.substr(comma + 1)).c_str(), &timeError);
    return !dateError && !timeError;
  }

  NoxExprPtr MakeFunctionCall(std::string_view text) {
    std::string_view nameView;
    std::string_view arguments;
    SplitCall(text, &nameView, &arguments);
    const std::string name(nameView);
    const std::uint16_t id = FindFunctionID(functions_, name.c_str());
    if (id == 0 || id == NOX_FUNCTION_NONE) return nullptr;
    const std::size_t comma = TopLevelComma(arguments);
    const int count = arguments.empty() ? 0 : (comma == std::string_view::npos ? 1 : 2);
    const std::uint16_t needed = GetFunctionParamCount(functions_, id);
    if (count != needed) {
      NoxSetError(db_, "Function [%s], Need %d parameters ", name.c_str(), static_cast<int>(needed));
      return nullptr;
    }
    NoxExprPtr node = NewOperator(NOX_OP_FUNC);
    if (!node) return nullptr;
    node->number = id;
    if (count == 1) {
      NoxExprPtr only = MakeArgument(arguments);
      if (!only) return nullptr;
      Attach(node.get(), &node->left, std::move(only));
    }
    if (count == 2) {
      NoxExprPtr first = MakeArgument(TrimView(arguments.substr(0, comma)));
      if (!first) return nullptr;
      Attach(node.get(), &node->left, std::move(first));
      NoxExprPtr second = MakeArgument(TrimView(arguments.substr(comma + 1)));
      if (!second) return nullptr;
      Attach(node.get(), &node->right, std::move(second));
    }
    return node;
  }

  NoxExprPtr MakeDateTime(std::string_view text) {
    std::string_view name;
    std::string_view arguments;
    SplitCall(text, &name, &arguments);
    const std::size_t comma = TopLevelComma(arguments);
    if (comma == std::string_view::npos) return nullptr;
    NoxExprPtr node = NewOperator(NOX_OP_DT);
    if (!node) return nullptr;
    const std::string parts[2] = {Trim(arguments.substr(0, comma)), Trim(arguments.substr(comma + 1))};
    for (int i = 0; i < 2; ++i) {
      bool error = false;
      NoxStrToInt32(parts[i].c_str(), &error);
      NoxExprPtr part = error ? ParseOperandChain(parts[i]) : NewLeaf(NOX_LEAF_INTEGER, parts[i]);
      if (!part) return nullptr;
      Attach(node.get(), i == 0 ? &node->left : &node->right, std::move(part));
    }
    return node;
  }

  // Precedence climbing from `last`, the operand read before `operand`: equal precedence binds to
  // the left.
  bool InsertOperator(NoxExprPtr* root, NOX_EXPRNODE* last, NoxExprPtr operand, std::uint16_t code) {
    NoxExprPtr node = NewOperator(code);
    if (!node) return false;
    NOX_EXPRNODE* raw = node.get();
    NOX_EXPRNODE* climb = last;
    if (last->parent) {
      while (climb->parent && NoxOpPrecedence(climb->parent->code) >= NoxOpPrecedence(code)) climb = climb->parent;
    } else {
      climb = root->get();
    }
    if (!climb->parent) {
      Attach(raw, &raw->left, std::move(*root));
      *root = std::move(node);
    } else {
      NOX_EXPRNODE* parent = climb->parent;
      NoxExprPtr& slot = parent->right.get() == climb ? parent->right : parent->left;
      Attach(raw, &raw->left, std::move(slot));
      Attach(parent, &slot, std::move(node));
    }
    Attach(raw, &raw->right, std::move(operand));
    return true;
  }

  NOX_DB* db_;
  const NOX_FUNCENTRY* functions_;
  int depth_ = 0;
  int nodes_ = 0;
  std::size_t reading_;  // characters the levels still to come may read between them
};

// --- Flattening ----------------------------------------------------------------------------

struct Counts {
  int ops = 0;
  int fields = 0;
  int constants = 0;
};

// Numbers the tree (operators before their operands, left before right), weighs it, and puts the
// lighter operand of an and / or first so that it is evaluated first.
void NumberTree(NOX_EXPRNODE* node, Counts* counts) {
  if (node->leaf) {
    node->weight = 1;
    node->number = static_cast<std::uint16_t>(node->IsField() ? counts->fields++ : counts->constants++);
    return;
  }
  node->value = static_cast<std::uint16_t>(counts->ops++);
  node->weight = 0;
  if (node->left) {
    NumberTree(node->left.get(), counts);
    node->weight = static_cast<std::uint16_t>(node->weight + node->left->weight);
  }
  if (node->right) {
    NumberTree(node->right.get(), counts);
    node->weight = static_cast<std::uint16_t>(node->weight + node->right->weight);
  }
  if ((node->code == NOX_OP_AND || node->code == NOX_OP_OR) && node->left && node->right &&
      node->right->weight < node->left->weight) {
    std::swap(node->left, node->right);
  }
}

void DescribeOperand(const NOX_EXPRNODE* child, std::uint8_t* kind, std::uint8_t* index) {
  if (!child) {
    *kind = NOX_OPERAND_NONE;
    *index = 0;
  } else if (!child->leaf) {
    *kind = NOX_OPERAND_OP;
    *index = static_cast<std::uint8_t>(child->value);
  } else {
    *kind = child->IsField() ? NOX_OPERAND_FIELD : NOX_OPERAND_CONST;
    *index = static_cast<std::uint8_t>(child->number);
  }
}

NOX_ERR FillWhere(NOX_DB* db, const NOX_TBLDESC* table, NOX_EXPRNODE* node, NOX_WHERE* where) {
  if (node->IsField()) {
    std::uint16_t order = 0;
    if (NoxGetFldOrderByName(table, node->text.c_str(), &order) != NOX_OK) {
      NoxSetError(db, "Unrecognized Key words [%s]!", node->text.c_str());
      return NOX_ERR_CONDITION_SYNTAX;
    }
    where->fields[node->number] = order;
    return NOX_OK;
  }
  if (node->leaf) {
    NOX_ERR err = NOX_OK;
    if (!NoxLeafValue(db, node, &err)) return NOX_ERR_CONDITION_SYNTAX;
    where->constants[node->number] = node->constant;  // the clause takes over the text
    node->hasConstant = false;
    return NOX_OK;
  }
  NOX_WHEREOP& op = where->ops[node->value];
  op.code = node->code;
  op.functionID = static_cast<std::int16_t>(node->code == NOX_OP_FUNC ? node->number : 0);
  DescribeOperand(node->left.get(), &op.leftKind, &op.leftIndex);
  DescribeOperand(node->right.get(), &op.rightKind, &op.rightIndex);
  for (NOX_EXPRNODE* child : {node->left.get(), node->right.get()}) {
    if (!child) continue;
    if (const NOX_ERR err = FillWhere(db, table, child, where); err != NOX_OK) return err;
  }
  return NOX_OK;
}

bool IsKeyComparison(std::uint16_t code) {
  return code == NOX_OP_EQ || code == NOX_OP_GT || code == NOX_OP_GE || code == NOX_OP_LT || code == NOX_OP_LE;
}

// The key plan of operation `index` over the first key field `keyOrder`; null when there is none.
NOX_KEYPLAN* BuildKeyPlan(const NOX_WHERE& where, int index, std::uint16_t keyOrder) {
  const NOX_WHEREOP& op = where.ops[index];
  if (op.code == NOX_OP_AND || op.code == NOX_OP_OR) {
    NOX_KEYPLAN* left = op.leftKind == NOX_OPERAND_OP ? BuildKeyPlan(where, op.leftIndex, keyOrder) : nullptr;
    NOX_KEYPLAN* right = op.rightKind == NOX_OPERAND_OP ? BuildKeyPlan(where, op.rightIndex, keyOrder) : nullptr;
    if (!left && !right) return nullptr;
    if ((!left || !right) && op.code == NOX_OP_OR) {
      FreeKeyPlan(left ? left : right);
      return nullptr;
    }
    auto* plan = new NOX_KEYPLAN;
    plan->kind = NOX_PLAN_COMBINE;
    plan->code = op.code;
    plan->left = left;
    plan->right = right;
    plan->leftIndex = left ? -1 : op.leftIndex;
    plan->rightIndex = right ? -1 : op.rightIndex;
    return plan;
  }
  if (!IsKeyComparison(op.code)) return nullptr;
  const bool fieldLeft = op.leftKind == NOX_OPERAND_FIELD && op.rightKind == NOX_OPERAND_CONST;
  const bool fieldRight = op.rightKind == NOX_OPERAND_FIELD && op.leftKind == NOX_OPERAND_CONST;
  if (!fieldLeft && !fieldRight) return nullptr;
  if (where.fields[fieldLeft ? op.leftIndex : op.rightIndex] != keyOrder) return nullptr;
  auto* plan = new NOX_KEYPLAN;
  plan->kind = NOX_PLAN_COMPARE;
  plan->code = op.code;
  plan->opIndex = static_cast<std::uint16_t>(index);
  return plan;
}

// FldOrder of the field whose KeyLevel is 1; false when the table has no key field.
bool FirstKeyField(const NOX_TBLDESC* table, std::uint16_t* order) {
  const std::size_t count = std::min<std::size_t>(table->FieldCount(), table->fields.size());
  for (std::size_t i = 0; i < count; ++i) {
    if (table->fields[i].KeyLevel() == 1) {
      *order = table->fields[i].FldOrder();
      return true;
    }
  }
  return false;
}

// The table name checks NoxParseWhereClause and NoxParseSortClause share: 0 with the trimmed,
// unbracketed name, or 1100 with the function's message.
NOX_ERR PrepareTableName(NOX_DB* db, const char* function, const char* tableName, std::string* name) {
  if (tableName[0] == '\0') {
    NoxSetError(db, "Function:%s,TblName cannot be Empty!", function);
    return NOX_ERR_PARAM;
  }
  *name = nox::schema::PrepareName(tableName);
  if (name->size() >= NOX_NAME_SIZE) {
    NoxSetError(db, "Function:%s,TblName Cannot be longer than 47 Chars!", function);
    return NOX_ERR_PARAM;
  }
  return NOX_OK;
}

}  // namespace

int NoxOpPrecedence(std::uint16_t code) {
  switch (code) {
    case NOX_OP_AND: return 2;
    case NOX_OP_OR: return 1;
    case NOX_OP_NOT:
    case NOX_OP_ISNULL:
    case NOX_OP_ISNOTNULL:
    case NOX_OP_LIKE: return 10;
    case NOX_OP_EQ:
    case NOX_OP_NE:
    case NOX_OP_GT:
    case NOX_OP_GE:
    case NOX_OP_LT:
    case NOX_OP_LE: return 3;
    case NOX_OP_ADD:
    case NOX_OP_SUB: return 4;
    case NOX_OP_MUL:
    case NOX_OP_DIV:
    case NOX_OP_MOD: return 5;
    case NOX_OP_DT:
    case NOX_OP_FUNC: return 20;
    default: return 0;
  }
}

bool RewriteUnaryMinus(const std::string& text, std::string* out) {
  out->clear();
  out->reserve(text.size() + 16);
  int depth = 0;
  std::vector<int> owedAt;  // depths whose closing parenthesis owes one more ")"
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '\'') {
      const std::size_t next = SkipQuotedLiteral(text, i);
      if (next == std::string::npos) return false;
      out->append(text, i, next - i);
      i = next;
      continue;
    }
    if (c == '(' || c == ')') {
      out->push_back(c);
      if (c == '(') {
        ++depth;
      } else {
        if (!owedAt.empty() && owedAt.back() == depth) {
          out->push_back(')');
          owedAt.pop_back();
        }
        --depth;
      }
      ++i;
      continue;
    }
    if (c != '-' || !MinusIsUnary(*out)) {
      out->push_back(c);
      ++i;
      continue;
    }
    const std::size_t next = SkipBlanks(text, i + 1);
    if (next < text.size() && text[next] == '(') {
      // An empty operand is refused here; one that never closes leaves its ")" owed.
      const std::size_t inside = SkipBlanks(text, next + 1);
      if (inside == text.size() || text[inside] == ')') return false;
      out->append("(0-(");
      owedAt.push_back(++depth);
      i = next + 1;
      continue;
    }
    // The operand runs to a blank, a tab, ")", ">", "<", "=", "," or the end.
    std::size_t end = i + 1;
    while (end < text.size() && !IsBlankOrTab(text[end]) && !std::strchr(")><=,", text[end])) {
      if (text[end] == '\'') {
        if ((end = SkipQuotedLiteral(text, end)) == std::string::npos) return false;
      } else {
        if (text[end] == '(') ++depth;
        ++end;
      }
    }
    if (end == i + 1) return false;
    out->append("(0-").append(text, i + 1, end - i - 1).append(")");
    i = end;
  }
  return owedAt.empty();
}

int ClassifyCondition(std::string_view text) {
  int cls = 2;
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char c = text[i];
    const std::uint8_t kind = KindOf(c);
    if (kind == 0 || kind == kParenChar) continue;
    if (c == '\'') {
      const std::size_t next = SkipQuotedLiteral(text, i);
      if (next == std::string::npos) return -1;
      i = next - 1;
      continue;
    }
    if (c == '%' || c == '*' || c == '+' || c == '-' || c == '/') {
      cls = 2;
      continue;
    }
    if (IsComparisonChar(c)) {
      cls = 1;
      continue;
    }
    const char letter = NoxCharToUpper(c);
    if (letter != 'A' && letter != 'O' && letter != 'N' && letter != 'L' && letter != 'I') continue;
    const std::size_t left = n - i;
    const std::size_t shortRest = (letter == 'A' || letter == 'N') ? 3 : (letter == 'O' ? 2 : 5);
    if (left <= shortRest) return cls;
    // Only the keyword the letter begins can stand here.
    if (letter == 'L') {
      if (KeywordAt(text, i, "like")) {
        cls = 1;
        i += 4;
        if (n - i <= 5) return cls;
      }
    } else if (letter == 'I') {
      if (KeywordAt(text, i, "is")) {
        cls = 1;
        i += 2;
        const std::size_t next = SkipBlanks(text, i);
        if (KeywordThenBlank(text, next, "not")) i = next + 3;
      }
    } else if (KeywordAt(text, i, letter == 'A' ? "and" : letter == 'O' ? "or" : "not")) {
      return 0;
    }
  }
  return cls;
}

namespace {

#ifndef NDEBUG
// Whether two trees hold the same nodes with the same links, as the parser leaves them.
bool SameTree(const NOX_EXPRNODE* a, const NOX_EXPRNODE* b, const NOX_EXPRNODE* parentA, const NOX_EXPRNODE* parentB) {
  if (!a || !b) return a == b;
  if (a->parent != parentA || b->parent != parentB) return false;
  if (a->leaf != b->leaf || a->weight != b->weight || a->code != b->code || a->number != b->number ||
      a->value != b->value || a->text != b->text || a->hasConstant != b->hasConstant) {
    return false;
  }
  return SameTree(a->left.get(), b->left.get(), a, b) && SameTree(a->right.get(), b->right.get(), a, b);
}
#endif

// NoxParseExprTree over a view of the text.
NOX_ERR ParseTree(NOX_DB* db, std::string_view text, NoxExprPtr* root) {
  root->reset();
  const std::string_view condition = TrimView(text);
  if (condition.empty()) return NOX_OK;
  Parser parser(db, condition.size());
  // A chain of plain comparisons has neither parentheses nor a not: it nests no deeper than one.
  if ((*root = parser.ParseComparisons(condition))) {
#ifndef NDEBUG
    // Checked builds read the text through the levels too and stop on a tree that differs.
    Parser levels(db, condition.size());
    const NoxExprPtr full = levels.ParseExpr(condition, ClassifyCondition(condition));
    if (!full || !SameTree(root->get(), full.get(), nullptr, nullptr)) std::abort();
#endif
    return NOX_OK;
  }
  if (NestsTooDeep(condition)) {
    NoxSetError(db, "%s", kSyntaxError);
    return NOX_ERR_CONDITION_SYNTAX;
  }
  *root = parser.ParseExpr(condition, ClassifyCondition(condition));
  if (*root) return NOX_OK;
  if (db->errorText[0] == '\0') NoxSetError(db, "%s", kSyntaxError);
  return NOX_ERR_CONDITION_SYNTAX;
}

// The key plan of a filled clause and the mode that follows from it.
void SetPlanAndMode(const NOX_TBLDESC* table, NOX_WHERE* where) {
  std::uint16_t keyOrder = 0;
  if (table && table->RecordCount() >= kRecordsForKeyPlan && FirstKeyField(table, &keyOrder)) {
    where->keyPlan = BuildKeyPlan(*where, 0, keyOrder);
  }
  where->mode = where->keyPlan ? NOX_WHERE_KEYPLAN : NOX_WHERE_EVALUATE;
}

// The clause of a chain of field-constant comparisons joined all by and or all by or, written
// from the text without a tree, as the tree would flatten it: folding leaves such a chain as it
// is, and numbering gives the joiner of comparisons 1 to k (k from n down to 2) operation n - k,
// comparison i (from 0) operation n - 1 + i with field and constant slot i, and puts a lone
// comparison first in every joiner above the lowest, where it is the lighter side. Null for any
// other text and where a name or a value does not read: the tree then answers, with its message.
NOX_WHERE* FlatComparisons(NOX_DB* db, const NOX_TBLDESC* table, std::string_view text) {
  if (!table) return nullptr;
  Parser::Comparison parts[Parser::kMaxComparisons];
  std::size_t n = 0;
  if (!Parser::ReadComparisons(TrimView(text), parts, &n)) return nullptr;
  for (std::size_t i = 1; i + 1 < n; ++i) {
    if (parts[i].joiner != parts[0].joiner) return nullptr;
  }
  std::unique_ptr<NOX_WHERE, NOX_ERR (*)(NOX_WHERE*)> result(new NOX_WHERE, NoxFreeWhereClause);
  const std::size_t ops = 2 * n - 1;
  result->opCount = static_cast<std::uint8_t>(ops);
  result->fieldCount = static_cast<std::uint8_t>(n);
  result->constCount = static_cast<std::uint8_t>(n);
  result->ops = new (std::nothrow) NOX_WHEREOP[ops]();
  result->fields = new (std::nothrow) std::uint16_t[n]();
  result->constants = new (std::nothrow) NOX_VALUE[n]();
  if (!result->ops || !result->fields || !result->constants) return nullptr;
  std::string name;
  std::string literal;
  for (std::size_t i = 0; i < n; ++i) {
    const Parser::Comparison& part = parts[i];
    name.assign(part.field);
    if (NoxGetFldOrderByName(table, name.c_str(), &result->fields[i]) != NOX_OK) return nullptr;
    // A quoted text is read with its quotes, as its leaf reads it.
    literal.assign(part.value);
    const NOX_TYPE type = part.value[0] == '\'' ? NOX_CHAR : IsRealNumber(part.value) ? NOX_DOUBLE : NOX_INT32;
    NOX_VALUE value{};
    if (ParseValueText(db, &value, literal.data(), type) != NOX_OK) return nullptr;
    result->constants[i] = value;
    NOX_WHEREOP& op = result->ops[n - 1 + i];
    op.code = part.code;
    op.leftKind = NOX_OPERAND_FIELD;
    op.leftIndex = static_cast<std::uint8_t>(i);
    op.rightKind = NOX_OPERAND_CONST;
    op.rightIndex = static_cast<std::uint8_t>(i);
  }
  for (std::size_t k = 2; k <= n; ++k) {
    NOX_WHEREOP& op = result->ops[n - k];
    op.code = parts[0].joiner;
    op.leftKind = NOX_OPERAND_OP;
    op.rightKind = NOX_OPERAND_OP;
    op.leftIndex = static_cast<std::uint8_t>(k == 2 ? n - 1 : n + k - 2);
    op.rightIndex = static_cast<std::uint8_t>(k == 2 ? n : n - k + 1);
  }
  // A value read with a message is left to the tree, which sets it again.
  if (db->errorText[0] != '\0') return nullptr;
  SetPlanAndMode(table, result.get());
  return result.release();
}

#ifndef NDEBUG
bool SamePlan(const NOX_KEYPLAN* a, const NOX_KEYPLAN* b) {
  if (!a || !b) return a == b;
  return a->kind == b->kind && a->code == b->code && a->opIndex == b->opIndex && a->leftIndex == b->leftIndex &&
         a->rightIndex == b->rightIndex && SamePlan(a->left, b->left) && SamePlan(a->right, b->right);
}

// Whether two clauses hold the same operations, fields, values and plan.
bool SameWhere(const NOX_WHERE& a, const NOX_WHERE& b) {
  if (a.opCount != b.opCount || a.fieldCount != b.fieldCount || a.constCount != b.constCount || a.mode != b.mode ||
      !SamePlan(a.keyPlan, b.keyPlan)) {
    return false;
  }
  for (int i = 0; i < a.opCount; ++i) {
    const NOX_WHEREOP& x = a.ops[i];
    const NOX_WHEREOP& y = b.ops[i];
    if (x.code != y.code || x.functionID != y.functionID || x.leftKind != y.leftKind || x.rightKind != y.rightKind ||
        x.leftIndex != y.leftIndex || x.rightIndex != y.rightIndex) {
      return false;
    }
  }
  for (int i = 0; i < a.fieldCount; ++i) {
    if (a.fields[i] != b.fields[i]) return false;
  }
  for (int i = 0; i < a.constCount; ++i) {
    const NOX_VALUE& x = a.constants[i];
    const NOX_VALUE& y = b.constants[i];
    if (x.type != y.type || x.isNull != y.isNull || x.length != y.length ||
        NoxCompareValue(&x, &y) != NOX_CMP_EQUAL) {
      return false;
    }
    if (IsTextType(x.type) && !x.isNull &&
        (!x.v.text != !y.v.text || (x.v.text && std::strcmp(x.v.text, y.v.text) != 0))) {
      return false;
    }
  }
  return true;
}
#endif

// The clause through the tree (below).
NOX_ERR TreeWhere(NOX_DB* db, const NOX_TBLDESC* table, std::string_view view, NOX_WHERE** where);

}  // namespace

NOX_ERR NoxParseExprTree(NOX_DB* db, const char* text, NoxExprPtr* root) {
  if (!db || !root) return NOX_ERR_PARAM;
  return ParseTree(db, text ? text : "", root);
}

NOX_ERR NoxFreeWhereClause(NOX_WHERE* where) {
  if (!where) return NOX_OK;
  if (where->constants) {
    for (int i = 0; i < where->constCount; ++i) NoxFreeValueText(&where->constants[i]);
  }
  delete[] where->constants;
  delete[] where->fields;
  delete[] where->ops;
  FreeKeyPlan(where->keyPlan);
  delete where;
  return NOX_OK;
}

NOX_ERR ParseWhereText(NOX_DB* db, const NOX_TBLDESC* table, const char* text, NOX_WHERE** where) {
  if (!db || !where) return NOX_ERR_PARAM;
  *where = nullptr;
  if (!text) return NOX_OK;
  std::string_view view = text;
  if (!BracketsBalance(view)) {
    NoxSetError(db, "%s", kSyntaxError);
    return NOX_ERR_PARAM;
  }
  view = TrimView(view);
  if (!view.empty() && view.back() == ';') view = TrimView(view.substr(0, view.size() - 1));
  // A leading where is a name "where" or "[where]": other texts are not copied for the name
  // reader, which wants a terminated text.
  std::string condition;
  if (!view.empty() && (NoxCharToUpper(view[0]) == 'W' || view[0] == '[')) {
    condition.assign(view);
    view = condition;
    char word[kWhereWordSize] = {};
    int consumed = 0;
    if (ReadIdentifier(condition.c_str(), word, sizeof word, &consumed) > 0 && IsKeyword(word, "where")) {
      view = TrimView(view.substr(static_cast<std::size_t>(consumed)));
    }
  }
  // A text without a minus sign reads the same rewritten.
  std::string rewritten;
  if (view.find('-') != std::string_view::npos) {
    if (!RewriteUnaryMinus(std::string(view), &rewritten)) {
      NoxSetError(db, "%s", kSyntaxError);
      return NOX_ERR_CONDITION_SYNTAX;
    }
    view = rewritten;
  }

  db->errorText[0] = '\0';
  if (NOX_WHERE* flat = FlatComparisons(db, table, view)) {
#ifndef NDEBUG
    // Checked builds make the clause through the tree too and stop on one that differs.
    NOX_WHERE* full = nullptr;
    if (TreeWhere(db, table, view, &full) != NOX_OK || !full || !SameWhere(*flat, *full)) std::abort();
    NoxFreeWhereClause(full);
#endif
    *where = flat;
    return NOX_OK;
  }
  db->errorText[0] = '\0';
  return TreeWhere(db, table, view, where);
}

namespace {

// The clause of a condition text through its tree: parsed, folded, numbered and flattened.
NOX_ERR TreeWhere(NOX_DB* db, const NOX_TBLDESC* table, std::string_view view, NOX_WHERE** where) {
  NoxExprPtr root;
  if (const NOX_ERR err = ParseTree(db, view, &root); err != NOX_OK) return err;

  std::unique_ptr<NOX_WHERE, NOX_ERR (*)(NOX_WHERE*)> result(new NOX_WHERE, NoxFreeWhereClause);
  if (!root) {
    result->mode = NOX_WHERE_ALL;
    *where = result.release();
    return NOX_OK;
  }

  int folded = NOX_FOLD_KEPT;
  if (EvalCondition(db, nullptr, &root, &folded) != NOX_OK) return NOX_ERR_CONDITION_SYNTAX;
  if (!root || root->leaf) {
    const bool always = root ? (root->code == NOX_LEAF_BOOLEAN && root->value == 1) : folded == NOX_FOLD_ALWAYS_TRUE;
    result->mode = always ? NOX_WHERE_ALL : NOX_WHERE_NONE;
    *where = result.release();
    return NOX_OK;
  }

  Counts counts;
  NumberTree(root.get(), &counts);
  if (counts.ops > kMaxEntries || counts.fields > kMaxEntries || counts.constants > kMaxEntries) {
    NoxSetError(db,
                "Condition too long: at most %d operators, %d field uses and %d values (128 comparisons "
                "joined by 'and' or 'or')!",
                kMaxEntries, kMaxEntries, kMaxEntries);
    return NOX_ERR_CONDITION_SYNTAX;
  }
  result->opCount = static_cast<std::uint8_t>(counts.ops);
  result->fieldCount = static_cast<std::uint8_t>(counts.fields);
  result->constCount = static_cast<std::uint8_t>(counts.constants);
  result->ops = new (std::nothrow) NOX_WHEREOP[counts.ops]();
  result->fields = counts.fields ? new (std::nothrow) std::uint16_t[counts.fields]() : nullptr;
  result->constants = counts.constants ? new (std::nothrow) NOX_VALUE[counts.constants]() : nullptr;
  if (!result->ops || (counts.fields && !result->fields) || (counts.constants && !result->constants)) {
    return NOX_ERR_NO_MEMORY;
  }
  if (const NOX_ERR err = FillWhere(db, table, root.get(), result.get()); err != NOX_OK) return err;
  SetPlanAndMode(table, result.get());
  *where = result.release();
  return NOX_OK;
}

}  // namespace

NOX_ERR NoxParseWhereClause(NOX_DB* db, const char* tableName, const char* text, NOX_WHERE** where) {
  if (!db || !tableName || !where) {
    NoxSetError(db, "Function:NoxParseWhereClause,One of parameters is  NULL!");
    return NOX_ERR_PARAM;
  }
  std::string name;
  if (const NOX_ERR err = PrepareTableName(db, "NoxParseWhereClause", tableName, &name); err != NOX_OK) return err;
  *where = nullptr;
  if (!text || TrimView(text).empty()) return NOX_OK;
  // The parse only reads the descriptor and loads no other: the handle's kept one serves when
  // there is one, without a copy of its own.
  const NOX_TBLDESC* kept = nullptr;
  if (const NOX_ERR err = NoxKeptTableDesc(db, name.c_str(), &kept); err != NOX_OK) return err;
  if (kept) return ParseWhereText(db, kept, text, where);
  NOX_TBLDESC* table = nullptr;
  if (const NOX_ERR err = NoxLoadTableDesc(db, name.c_str(), &table); err != NOX_OK) return err;
  const NOX_ERR err = ParseWhereText(db, table, text, where);
  NoxFreeTableDesc(table);
  return err;
}

NOX_ERR NoxCheckConditionText(NOX_DB* db, NOX_TBLDESC* table, const char* text, int fieldOrder,
                              bool* usesField) {
  if (usesField) *usesField = false;
  NOX_WHERE* where = nullptr;
  const NOX_ERR err = ParseWhereText(db, table, text, &where);
  if (err == NOX_OK && where && usesField) {
    for (int i = 0; i < where->fieldCount; ++i) {
      if (where->fields[i] == fieldOrder) *usesField = true;
    }
  }
  NoxFreeWhereClause(where);
  return err;
}

NOX_ERR NoxParseSortClause(NOX_DB* db, const char* tableName, const char* text, NOX_SORTLIST** list) {
  if (!db || !tableName || !list) {
    NoxSetError(db, "Function:NoxParseSortClause,One of parameters is  NULL!");
    return NOX_ERR_PARAM;
  }
  std::string name;
  if (const NOX_ERR err = PrepareTableName(db, "NoxParseSortClause", tableName, &name); err != NOX_OK) return err;
  *list = nullptr;
  if (!text || TrimView(text).empty()) return NOX_OK;
  NOX_TBLDESC* table = nullptr;
  if (const NOX_ERR err = NoxLoadTableDesc(db, name.c_str(), &table); err != NOX_OK) return err;

  std::vector<NOX_SORTKEY> keys;
  std::string rest = Trim(text);
  NOX_ERR err = NOX_OK;
  while (!rest.empty()) {
    char field[kSortNameSize] = {};
    int consumed = 0;
    std::uint16_t order = 0;
    if (ReadIdentifier(rest.c_str(), field, sizeof field, &consumed) == 0) {
      NoxSetError(db, "Not completed SQL sentence [%s]!", rest.c_str());
      err = NOX_ERR_ORDER_SYNTAX;
      break;
    }
    if (NoxFindFldOrder(db, table, field, &order) != NOX_OK) {
      err = NOX_ERR_ORDER_SYNTAX;
      break;
    }
    const std::size_t at = SkipBlanks(rest, static_cast<std::size_t>(consumed));
    std::size_t end = at;
    while (end < rest.size() && !IsBlankOrTab(rest[end]) && rest[end] != ',') ++end;
    NOX_SORTKEY key;
    key.FldOrder = order;
    const std::string direction = rest.substr(at, end - at);
    if (IsKeyword(direction, "desc")) {
      key.direction = NOX_SORT_DESC;
    } else if (!direction.empty() && !IsKeyword(direction, "asc")) {
      NoxSetError(db, "Unrecognized 'Order by' KeyWords [%s]!", direction.c_str());
      err = NOX_ERR_ORDER_SYNTAX;
      break;
    }
    keys.push_back(key);
    // The character after the item is its separator; further blanks, tabs and commas go with it.
    if (direction.empty()) end = static_cast<std::size_t>(consumed);
    if (end < rest.size()) ++end;
    while (end < rest.size() && (IsBlankOrTab(rest[end]) || rest[end] == ',')) ++end;
    rest.erase(0, end);
  }
  NoxFreeTableDesc(table);
  if (err != NOX_OK) return err;
  if (keys.size() > 0xFFFF) {
    NoxSetError(db, "Order by holds more than 65535 fields!");
    return NOX_ERR_ORDER_SYNTAX;
  }
  auto* result = new NOX_SORTLIST;
  result->count = static_cast<std::uint16_t>(keys.size());
  result->keys = new NOX_SORTKEY[keys.size()];
  std::copy(keys.begin(), keys.end(), result->keys);
  *list = result;
  return NOX_OK;
}

NOX_ERR NoxFreeSortClause(NOX_SORTLIST* list) {
  if (!list) return NOX_OK;
  delete[] list->keys;
  delete list;
  return NOX_OK;
}
