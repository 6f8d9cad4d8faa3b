// A hand-written parser for the few statements the Access exchange sends. It is strict: a text
// that does not parse whole is refused, so a name smuggled in with a ']' can only end in an error,
// never in another statement.
#include "platform/ado/AdoSql.h"

#include <cctype>
#include <cstdlib>
#include <optional>

#include "platform/win/Windows1252.h"

namespace ado::sql {

namespace {

// Counted in characters by LegalName, not in bytes: a name of 64 two-byte characters takes 128
// bytes and still passes.
constexpr std::size_t kMaxNameLength = 64;
constexpr std::size_t kMaxColumns = 255;
// Serves both as the upper limit and as the length taken when CHAR, VARCHAR or BINARY comes
// without a size.
constexpr long kMaxTextLength = 255;

// For keywords and type names, which are plain ASCII. Table and column names go through SameName
// instead, which also folds accented letters. The casts to unsigned char are needed because
// tolower is undefined for a negative char.
bool EqualsWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Bracketed text has a kind of its own so that [select] or [primary] can be a name but never match
// a keyword. A default Token is the end mark.
struct Token {
  enum Kind { kEnd, kWord, kBracketed, kNumber, kSymbol } kind = kEnd;
  std::string text;
};

// Splits the whole text into tokens first, so that a malformed bracket fails the statement.
class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}

  bool Run(std::vector<Token>* tokens, std::string* error) {
    while (true) {
      while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
      if (pos_ >= text_.size()) break;
      const char c = text_[pos_];
      Token token;
      // The name runs to the first ']', with no way to escape one, and its text is kept without
      // the brackets, blanks included. An empty pair [] gives an empty text here, which LegalName
      // refuses later.
      if (c == '[') {
        const std::size_t close = text_.find(']', pos_ + 1);
        if (close == std::string_view::npos) {
          *error = "A name in brackets has no closing bracket.";
          return false;
        }
        token.kind = Token::kBracketed;
        token.text = std::string(text_.substr(pos_ + 1, close - pos_ - 1));
        pos_ = close + 1;
      } else if (IsWordByte(c)) {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && IsWordByte(text_[pos_])) ++pos_;
        token.text = std::string(text_.substr(start, pos_ - start));
        // The first byte decides the kind of the whole run. A plain name such as 2abc is therefore
        // a kNumber token, which Name refuses, so it has to be written [2abc].
        token.kind = std::isdigit(static_cast<unsigned char>(token.text[0])) ? Token::kNumber : Token::kWord;
      } else if (c == '(' || c == ')' || c == ',' || c == '*' || c == ';') {
        token.kind = Token::kSymbol;
        token.text = std::string(1, c);
        ++pos_;
      } else {
        *error = std::string("Syntax error near '") + c + "'.";
        return false;
      }
      tokens->push_back(std::move(token));
    }
    // One closing ';' is allowed and means nothing.
    if (!tokens->empty() && tokens->back().kind == Token::kSymbol && tokens->back().text == ";") tokens->pop_back();
    // Parser relies on this end mark: Peek answers the last token for a position past the list,
    // and no parsing step moves beyond kEnd.
    tokens->push_back(Token{});
    return true;
  }

 private:
  static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
  static bool IsWordByte(char c) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up count as word bytes, so a multi-byte UTF-8 character in a plain name is
    // not split.
    return std::isalnum(u) || c == '_' || u >= 0x80;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

  // The first keyword picks the statement, and each branch fills a local structure that is moved
  // to *out when its own grammar fits. The check for trailing tokens comes after that move, so
  // *out may already be changed when this returns false.
  bool Statement(sql::Statement* out, std::string* error) {
    error_ = error;
    if (Accept("create")) {
      CreateTable create;
      if (!Expect("table") || !Name(&create.table) || !Expect("(") || !CreateItems(&create) || !Expect(")")) return false;
      *out = std::move(create);
    } else if (Accept("alter")) {
      AlterTableAdd alter;
      if (!Expect("table") || !Name(&alter.table) || !Expect("add")) return false;
      // COLUMN is optional and is swallowed whenever it stands here unbracketed. A column that is
      // itself called column must be written [column].
      Accept("column");
      if (!ColumnDefinition(&alter.column, &alter.primaryKey)) return false;
      *out = std::move(alter);
    } else if (Accept("delete")) {
      DeleteFrom remove;
      Accept("*");
      if (!Expect("from") || !Name(&remove.table)) return false;
      *out = std::move(remove);
    } else if (Accept("drop")) {
      DropTable drop;
      if (!Expect("table") || !Name(&drop.table)) return false;
      *out = std::move(drop);
    } else if (Accept("select")) {
      Select select;
      if (!Expect("*") || !Expect("from") || !Name(&select.table) || !SelectTail(&select)) return false;
      *out = std::move(select);
    } else {
      return Fail("Invalid SQL statement; expected 'CREATE', 'ALTER', 'DELETE', 'DROP' or 'SELECT'.");
    }
    if (Peek().kind != Token::kEnd) return Fail("Characters found after end of SQL statement.");
    return true;
  }

 private:
  const Token& Peek(std::size_t ahead = 0) const {
    const std::size_t at = pos_ + ahead;
    return at < tokens_.size() ? tokens_[at] : tokens_.back();
  }
  bool IsWord(const Token& token, std::string_view word) const {
    // Lets Accept and Expect take punctuation and keywords alike: symbols match exactly, words
    // without regard to case, and bracketed names, numbers and the end mark match nothing.
    if (token.kind == Token::kSymbol) return token.text == word;
    return token.kind == Token::kWord && EqualsWord(token.text, word);
  }
  // Moves on when the token matches and otherwise leaves the position alone, with no error set, so
  // callers can try one alternative after another. Expect is the form that reports a failure.
  bool Accept(std::string_view word) {
    if (!IsWord(Peek(), word)) return false;
    ++pos_;
    return true;
  }
  bool Expect(std::string_view word) {
    if (Accept(word)) return true;
    return Fail("Syntax error: expected '" + std::string(word) + "'" + Near() + ".");
  }
  std::string Near() const {
    const Token& token = Peek();
    return token.kind == Token::kEnd ? " at the end of the statement" : " near '" + token.text + "'";
  }
  bool Fail(std::string message) {
    *error_ = std::move(message);
    return false;
  }

  // A plain word is taken as the name even when it is a keyword. In "select * from where true" the
  // table becomes "where", and the leftover "true" then fails the statement.
  bool Name(std::string* name) {
    const Token& token = Peek();
    if (token.kind != Token::kBracketed && token.kind != Token::kWord) return Fail("Syntax error: expected a name" + Near() + ".");
    if (!LegalName(token.text)) return false;
    *name = token.text;
    ++pos_;
    return true;
  }

  bool LegalName(const std::string& name) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < name.size();) {
      const long c = win::NextUtf8Character(name, &i);
      // The test for control characters also catches the negative result that stands for a
      // malformed UTF-8 sequence, as in FoldCase.
      if (c < 0x20 || c == '.' || c == '!' || c == '`' || c == '[' || c == ']' || c == 0x7F)
        return Fail("'" + name + "' is not a valid name.");
      ++characters;
    }
    if (characters == 0 || characters > kMaxNameLength || name[0] == ' ')
      return Fail("'" + name + "' is not a valid name.");
    return true;
  }

  bool Number(long* value) {
    const Token& token = Peek();
    if (token.kind != Token::kNumber) return Fail("Syntax error: expected a number" + Near() + ".");
    char* end = nullptr;
    const long parsed = std::strtol(token.text.c_str(), &end, 10);
    // A number token may hold letters after its digits, so "50x" stops strtol early and is
    // refused. The limit of nine digits keeps the value within a 32-bit long. A sign is no word
    // byte, so the value cannot be negative.
    if (*end != '\0' || token.text.size() > 9) return Fail("'" + token.text + "' is not a valid size.");
    *value = parsed;
    ++pos_;
    return true;
  }

  // ( n ) after a sized type; `given` tells whether it was there.
  bool OptionalSize(long* size, bool* given) {
    *given = false;
    // Without a parenthesis this still succeeds and leaves *size untouched; the caller must look
    // at `given` before using the size.
    if (!Accept("(")) return true;
    if (!Number(size) || !Expect(")")) return false;
    *given = true;
    return true;
  }

  bool TextLength(long size, std::uint16_t* length) {
    // The range is checked before the cast to 16 bits, which would otherwise turn 65537 into 1. A
    // size of 0 gets the same message as one that is too large.
    if (size < 1 || size > kMaxTextLength) return Fail("Size of field is too long.");
    *length = static_cast<std::uint16_t>(size);
    return true;
  }

  bool Type(jet::Column* column) {
    const Token& token = Peek();
    if (token.kind != Token::kWord) return Fail("Syntax error: expected a field type" + Near() + ".");
    const std::string word = token.text;
    ++pos_;
    struct Plain {
      const char* word;
      jet::ColumnType type;
    };
    // These types take no size. For "int(4)" the type ends after "int", and the "(" then fails
    // whatever is parsed next. Note that "integer" gives kLong, while kInteger comes from
    // "smallint".
    static constexpr Plain kPlain[] = {
        {"smallint", jet::ColumnType::kInteger}, {"int", jet::ColumnType::kLong},
        {"integer", jet::ColumnType::kLong},     {"byte", jet::ColumnType::kByte},
        {"bit", jet::ColumnType::kBoolean},      {"currency", jet::ColumnType::kCurrency},
        {"real", jet::ColumnType::kSingle},      {"float", jet::ColumnType::kDouble},
        {"double", jet::ColumnType::kDouble},    {"datetime", jet::ColumnType::kDateTime},
        {"memo", jet::ColumnType::kMemo},        {"longtext", jet::ColumnType::kMemo},
        {"image", jet::ColumnType::kOle},        {"longbinary", jet::ColumnType::kOle},
    };
    for (const Plain& plain : kPlain) {
      if (EqualsWord(word, plain.word)) {
        column->type = plain.type;
        return true;
      }
    }
    long size = 0;
    bool sized = false;
    if (EqualsWord(word, "char") || EqualsWord(word, "varchar") || EqualsWord(word, "text")) {
      if (!OptionalSize(&size, &sized)) return false;
      // TEXT changes type with its size: "text(50)" is a Text column of 50 characters, while a
      // bare "text" is a Memo. CHAR and VARCHAR stay Text either way.
      if (!sized && EqualsWord(word, "text")) {
        column->type = jet::ColumnType::kMemo;
        return true;
      }
      column->type = jet::ColumnType::kText;
      return TextLength(sized ? size : kMaxTextLength, &column->maxLength);
    }
    if (EqualsWord(word, "binary")) {
      if (!OptionalSize(&size, &sized)) return false;
      column->type = jet::ColumnType::kBinary;
      return TextLength(sized ? size : kMaxTextLength, &column->maxLength);
    }
    if (EqualsWord(word, "autoincrement") || EqualsWord(word, "counter")) {
      // Only the numbering every file starts with: from 1, step 1.
      if (Accept("(")) {
        long seed = 0;
        long step = 0;
        if (!Number(&seed) || !Expect(",") || !Number(&step) || !Expect(")")) return false;
        if (seed != 1 || step != 1) return Fail("Only AUTOINCREMENT(1,1) is supported.");
      }
      column->type = jet::ColumnType::kLong;
      column->autoNumber = true;
      return true;
    }
    return Fail("Syntax error in field definition: unknown type '" + word + "'.");
  }

  bool ColumnDefinition(jet::Column* column, bool* primaryKey) {
    *primaryKey = false;
    if (!Name(&column->name) || !Type(column)) return false;
    // The clauses may come in any order. NULL and NOT NULL may repeat and the last one wins, but a
    // second PRIMARY KEY is refused. PRIMARY KEY does not set notNull here; it is reported through
    // the flag alone.
    while (true) {
      if (Accept("not")) {
        if (!Expect("null")) return false;
        column->notNull = true;
      } else if (Accept("null")) {
        column->notNull = false;
      } else if (Accept("primary")) {
        if (!Expect("key")) return false;
        if (*primaryKey) return Fail("Primary key already exists.");
        *primaryKey = true;
      } else {
        return true;
      }
    }
  }

  bool KeyList(std::vector<std::string>* columns) {
    if (!Expect("(")) return false;
    do {
      std::string name;
      if (!Name(&name)) return false;
      columns->push_back(std::move(name));
    } while (Accept(","));
    return Expect(")");
  }

  bool CreateItems(CreateTable* create) {
    bool keyGiven = false;
    do {
      // An unbracketed primary or constraint at the start of an item opens a key clause, so a
      // column of that name needs brackets.
      if (IsWord(Peek(), "primary") || IsWord(Peek(), "constraint")) {
        if (Accept("constraint")) {
          // The constraint's name must be legal but is then dropped.
          std::string constraintName;
          if (!Name(&constraintName)) return false;
        }
        if (!Expect("primary") || !Expect("key")) return false;
        // keyGiven is shared by the key clause and the PRIMARY KEY written after a column, so a
        // table gets one or the other, and once.
        if (keyGiven) return Fail("Primary key already exists.");
        keyGiven = true;
        if (!KeyList(&create->primaryKey)) return false;
        // In a do-while loop, continue jumps to the condition, so the comma is still consumed and
        // more columns may follow the key clause.
        continue;
      }
      jet::Column column;
      bool key = false;
      if (!ColumnDefinition(&column, &key)) return false;
      if (key) {
        if (keyGiven) return Fail("Primary key already exists.");
        keyGiven = true;
        create->primaryKey.push_back(column.name);
      }
      for (const jet::Column& other : create->columns)
        if (SameName(other.name, column.name)) return Fail("Field '" + column.name + "' is defined more than once.");
      create->columns.push_back(std::move(column));
      if (create->columns.size() > kMaxColumns) return Fail("Too many fields defined.");
    } while (Accept(","));
    if (create->columns.empty()) return Fail("A table needs at least one field.");
    // The key is checked after all items are read because its clause may come before its columns,
    // as in "(primary key (a), a int)". The names keep the spelling of the clause, so "ID" may
    // stand for a column "id"; match them with SameName.
    for (std::size_t i = 0; i < create->primaryKey.size(); ++i) {
      bool found = false;
      for (const jet::Column& column : create->columns) found = found || SameName(column.name, create->primaryKey[i]);
      if (!found) return Fail("The key field '" + create->primaryKey[i] + "' is not a field of the table.");
      for (std::size_t j = 0; j < i; ++j)
        if (SameName(create->primaryKey[j], create->primaryKey[i]))
          return Fail("Field '" + create->primaryKey[i] + "' is named twice in the primary key.");
    }
    return true;
  }

  bool SelectTail(Select* select) {
    if (Accept("where")) {
      if (Accept("true")) {
        select->where = true;
      } else if (Accept("false")) {
        select->where = false;
      } else {
        return Fail("Only WHERE TRUE and WHERE FALSE are supported" + Near() + ".");
      }
    }
    if (Accept("order")) {
      if (!Expect("by")) return false;
      do {
        OrderTerm term;
        if (!Name(&term.column)) return false;
        // The column name is read first, so "order by desc" sorts by a column named desc, and the
        // direction is looked for after it.
        if (Accept("desc")) {
          term.descending = true;
        } else {
          Accept("asc");
        }
        select->orderBy.push_back(std::move(term));
      } while (Accept(","));
    }
    return true;
  }

  std::vector<Token> tokens_;
  std::size_t pos_ = 0;
  // Belongs to the caller of Statement, which sets it before any step can call Fail.
  std::string* error_ = nullptr;
};

std::string Trim(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  return std::string(text.substr(begin, end - begin));
}

// The property a part of a connection text starts, when it starts one: its name, lower case.
std::optional<std::string> PropertyName(std::string_view part) {
  const std::size_t equals = part.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  std::string name = Trim(part.substr(0, equals));
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  static constexpr const char* kKnown[] = {"provider", "data source", "user id", "password", "mode",
                                           "persist security info"};
  for (const char* known : kKnown)
    if (name == known) return name;
  if (name.rfind("jet oledb:", 0) == 0) return name;
  return std::nullopt;
}

}  // namespace

bool ParseStatement(std::string_view text, Statement* statement, std::string* error) {
  std::vector<Token> tokens;
  Lexer lexer(text);
  if (!lexer.Run(&tokens, error)) return false;
  Parser parser(std::move(tokens));
  return parser.Statement(statement, error);
}

// Succeeds with an empty dataSource when the text names none, so the caller must check for that.
// When a property is repeated, the last value wins; known properties without a field of their own
// are read and dropped. On failure *out may be partly filled.
bool ParseConnectionText(std::string_view text, ConnectionText* out, std::string* error) {
  *out = ConnectionText{};
  bool inDataSource = false;  // the last part was an unquoted data source, which a ';' may continue
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find(';', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view part = text.substr(pos, end - pos);
    const std::optional<std::string> name = PropertyName(part);
    // A part that starts no property either continues an unquoted path, with its ';' put back, or
    // is skipped when blank; anything else is an error.
    if (!name) {
      if (inDataSource) {
        if (Trim(text.substr(pos)).empty()) break;  // the closing ';' of the text
        out->dataSource.append(";").append(part);
      } else if (!Trim(part).empty()) {
        *error = "Could not find installable ISAM.";
        return false;
      }
      pos = end + 1;
      continue;
    }
    const std::size_t valueStart = pos + part.find('=') + 1;
    std::size_t quote = valueStart;
    while (quote < text.size() && (text[quote] == ' ' || text[quote] == '\t')) ++quote;
    std::string value;
    // A quoted value is read from the whole text, because `part` was cut at the first ';' even
    // inside the quotes. For Data Source="C:\a;b.mdb" the part ends after C:\a, yet the value is
    // C:\a;b.mdb, and scanning resumes behind the closing quote.
    if (quote < text.size() && text[quote] == '"') {
      const std::size_t close = text.find('"', quote + 1);
      if (close == std::string_view::npos) {
        *error = "A quoted value of the connection text has no closing quote.";
        return false;
      }
      value = std::string(text.substr(quote + 1, close - quote - 1));
      std::size_t next = close + 1;
      while (next < text.size() && (text[next] == ' ' || text[next] == '\t')) ++next;
      if (next < text.size() && text[next] != ';') {
        *error = "Characters follow a quoted value of the connection text.";
        return false;
      }
      // May land one past the end of the text, which the loop condition handles.
      pos = next + 1;
      // The closing quote ended the path, so a following part that is no property is an error and
      // not a continuation.
      inDataSource = false;
    } else {
      value = Trim(text.substr(valueStart, end - valueStart));
      pos = end + 1;
      inDataSource = *name == "data source";
    }
    if (*name == "provider") {
      out->provider = std::move(value);
    } else if (*name == "data source") {
      out->dataSource = std::move(value);
    } else if (*name == "jet oledb:engine type") {
      out->engineType = std::move(value);
    }
  }
  // Parts appended after a ';' are not trimmed when added, so blanks can be left at the end of the
  // path.
  out->dataSource = Trim(out->dataSource);
  return true;
}

// Folds the letters of Windows-1252 to upper case for comparison; letters beyond them, such as
// Greek ones, keep their case and so stay distinct. A malformed sequence becomes U+FFFD.
std::u32string FoldCase(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    long c = win::NextUtf8Character(utf8, &i);
    if (c < 0) c = 0xFFFD;
    // Lower and upper case lie 0x20 apart in both ranges: 0xE9 becomes 0xC9. The division sign
    // 0xF7 is left out because it is no letter and would turn into the multiplication sign 0xD7.
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) {
      c -= 0x20;
    } else if (c == 0x0161 || c == 0x0153 || c == 0x017E) {  // s caron, oe, z caron
      c -= 1;
    } else if (c == 0xFF) {  // y diaeresis
      // Its capital lies outside Latin-1, and subtracting 0x20 would give 0xDF, the sharp s.
      c = 0x0178;
    }
    out.push_back(static_cast<char32_t>(c));
  }
  return out;
}

bool SameName(std::string_view a, std::string_view b) { return FoldCase(a) == FoldCase(b); }

}  // namespace ado::sql
