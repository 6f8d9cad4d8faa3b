// The insert and update statement parsers and the comma splitters of the update's set list.
#include "engine/sql/NoxInsertParse.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/NoxSchema.h"
#include "engine/sql/NoxCreateParse.h"
#include "engine/sql/NoxWhere.h"

namespace {

using nox::sqltext::IsBlankOrTab;
using nox::sqltext::IsKeyword;
using nox::sqltext::ReadWord;

// A field-value list under construction, freed with its texts unless it is handed out.
struct ValueList {
  NOX_FLDVALUE* list = nullptr;
  std::uint16_t count = 0;

  ValueList() = default;
  ValueList(const ValueList&) = delete;
  ValueList& operator=(const ValueList&) = delete;
  ~ValueList() { NoxFreeFldValues(list, count); }

  void HandOut(NOX_FLDVALUE** values, std::uint16_t* outCount) {
    *values = list;
    *outCount = count;
    list = nullptr;
    count = 0;
  }
};

struct WhereDeleter {
  void operator()(NOX_WHERE* where) const { NoxFreeWhereClause(where); }
};

// The type a value for field `field` is read as: a join field's values take its target's type.
NOX_TYPE ValueTypeOf(const NOX_FLDDESC& field) {
  return field.Type() == NOX_JOIN ? field.JoinType() : field.Type();
}

const NOX_FLDDESC* FieldOfOrder(const NOX_TBLDESC& desc, std::uint16_t order) {
  const std::size_t count = std::min<std::size_t>(desc.FieldCount(), desc.fields.size());
  return order < count ? &desc.fields[order] : nullptr;
}

NOX_ERR InsertSyntax(NOX_DB* db, const char* message, const char* subject = "") {
  NoxSetError(db, message, subject);
  return NOX_ERR_INSERT_SYNTAX;
}

// The values of an insert statement, cut one by one at commas outside quotes and parentheses,
// in place: each value is the body's own text, ended where its comma stood.
class ValueCutter {
 public:
  explicit ValueCutter(char* body) : rest_(body), size_(std::strlen(body)), more_(size_ > 0) {}

  bool More() const { return more_; }

  // The next value, untrimmed (the literal reader trims it); 4140 with its message when its quotes
  // or parentheses do not pair up.
  NOX_ERR Next(NOX_DB* db, char** value) {
    const nox::sqltext::TopLevelScan scan = nox::sqltext::ScanTopLevel({rest_, size_}, ",", false);
    char* text = rest_;
    more_ = scan.at < size_;
    if (more_) {
      text[scan.at] = '\0';
      rest_ += scan.at + 1;
      size_ -= scan.at + 1;
    }
    if (scan.openQuote) return InsertSyntax(db, "Unrecognized value describer Type [%s]!", text);
    if (scan.parenMismatch) return InsertSyntax(db, "[%s]: mismatch the '(' and ')'!", text);
    *value = text;
    return NOX_OK;
  }

 private:
  char* rest_;
  std::size_t size_;
  bool more_;
};

// Reads the value for the field of `order` and appends it, unless it is NULL. A field given twice
// is refused: the list has room for one value per field.
NOX_ERR AppendInsertValue(NOX_DB* db, const NOX_TBLDESC& desc, std::uint16_t order, char* text, bool* given,
                          ValueList* values) {
  const NOX_FLDDESC* field = FieldOfOrder(desc, order);
  if (!field || given[order]) return InsertSyntax(db, "The Field List is mismatch with the Value List!");
  NOX_VALUE value{};
  const NOX_ERR err = ParseStoredValueText(db, &value, text, ValueTypeOf(*field));
  if (err != NOX_OK) return err == NOX_ERR_NO_MEMORY ? err : NOX_ERR_INSERT_SYNTAX;
  if (value.isNull) return NOX_OK;
  values->list[values->count].FldOrder = order;
  values->list[values->count].value = value;
  ++values->count;
  given[order] = true;
  return NOX_OK;
}

// Skips the blanks, tabs and commas that separate the names of an insert's field list.
const char* SkipNameSeparators(const char* p) {
  while (IsBlankOrTab(*p) || *p == ',' || *p == '\r' || *p == '\n') ++p;
  return p;
}

enum class WhereFound { kNone, kFound, kOpenQuote };

// The first "where" letters (any case, no word check) outside quoted literals.
WhereFound FindWhereKeyword(std::string_view text, std::size_t* at) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\'') {
      const std::size_t end = nox::sqltext::SkipQuotedLiteral(text, i);
      if (end == std::string_view::npos) return WhereFound::kOpenQuote;
      i = end - 1;
    } else if (nox::sqltext::KeywordStartsAt(text, i, "where")) {
      *at = i;
      return WhereFound::kFound;
    }
  }
  return WhereFound::kNone;
}

}  // namespace

NOX_ERR NoxParseInsertValue(NOX_DB* db, char* text, char* tableName, NOX_FLDVALUE** values,
                            std::uint16_t* count, NOX_TBLDESC** table) {
  if (!db) return NOX_ERR_PARAM;
  if (values) *values = nullptr;
  if (count) *count = 0;
  if (table) *table = nullptr;
  if (!text || !tableName || !values || !count) {
    NoxSetError(db, "Function:NoxParseInsertValue,One of parameters is  NULL!");
    return NOX_ERR_PARAM;
  }
  tableName[0] = '\0';
  TrimSpaces(text);
  const std::size_t length = std::strlen(text);
  if (length == 0) {
    NoxSetError(db, "Function:NoxParseInsertValue,The lenght of SQL is 0!");
    return NOX_ERR_PARAM;
  }
  const bool closedAtEnd = text[length - 1] == ')';

  char* p = text;
  const NOX_ERR head = nox::sqltext::ReadHeadWords(
      db, &p, {{"insert", "Cannot found 'insert' Key words!"}, {"into", "Cannot found 'into' Key words!"}}, nullptr,
      NOX_ERR_INSERT_SYNTAX);
  if (head != NOX_OK) return head;
  // The name must fit the caller's buffer; a longer one is not read at all.
  char name[NOX_NAME_SIZE] = {};
  int used = 0;
  if (ReadIdentifier(p, name, sizeof name, &used) == 0) return InsertSyntax(db, "Not completed SQL sentence [%s]!", p);
  p += used;
  while (IsBlankOrTab(*p)) ++p;
  const char* fieldList = nullptr;
  if (*p == '(') {
    char* close = std::strchr(p, ')');
    if (!close) return InsertSyntax(db, "Error of'insert into ... ': '(' and ')' mismatch!");
    *close = '\0';
    fieldList = p + 1;
    p = close + 1;
  }
  if (const NOX_ERR err = nox::sqltext::ReadHeadWords(db, &p, {{"values", "Cannot found 'values' Key words!"}}, nullptr,
                                                      NOX_ERR_INSERT_SYNTAX);
      err != NOX_OK) {
    return err;
  }
  while (IsBlankOrTab(*p)) ++p;
  if (*p != '(') return InsertSyntax(db, "Cannot found '(' after Key words 'values'!");
  if (!closedAtEnd) return InsertSyntax(db, "Word ')' mismatch the word '(' after Key words 'values'!");
  ValueCutter cutter(nox::sqltext::OpenParenBody(p));

  NOX_TBLDESC* loaded = nullptr;
  if (NoxDescribeTable(db, name, &loaded) != NOX_OK) return NOX_ERR_INSERT_SYNTAX;
  std::unique_ptr<NOX_TBLDESC> desc(loaded);
  std::memcpy(tableName, name, std::strlen(name) + 1);

  const std::uint16_t fieldCount = static_cast<std::uint16_t>(std::min<std::size_t>(desc->FieldCount(), desc->fields.size()));
  ValueList list;
  list.list = AllocFldValues(fieldCount > 0 ? fieldCount : 1);
  if (!list.list) return NOX_ERR_NO_MEMORY;
  bool given[UINT8_MAX + 1] = {};  // one flag for every field a table header can count
  char* value = nullptr;
  if (fieldList) {
    const char* names = SkipNameSeparators(fieldList);
    while (*names != '\0' || cutter.More()) {
      if (*names == '\0' || !cutter.More()) return InsertSyntax(db, "The Field List is mismatch with the Value List!");
      std::string fieldName;
      const int nameUsed = ReadWord(names, &fieldName);
      // A text that holds no readable name names no field.
      if (nameUsed == 0) {
        NoxSetError(db, "Unrecognized Field Name in [%s]!", names);
        return NOX_ERR_NOT_FOUND;
      }
      names = SkipNameSeparators(names + nameUsed);
      if (const NOX_ERR err = cutter.Next(db, &value); err != NOX_OK) return err;
      std::uint16_t order = 0;
      if (const NOX_ERR err = NoxFindFldOrder(db, desc.get(), fieldName.c_str(), &order); err != NOX_OK) return err;
      if (const NOX_ERR err = AppendInsertValue(db, *desc, order, value, given, &list); err != NOX_OK) return err;
    }
  } else {
    for (std::uint16_t order = 0; cutter.More(); ++order) {
      if (order >= fieldCount) return InsertSyntax(db, "The Field List is mismatch with the Value List!");
      if (const NOX_ERR err = cutter.Next(db, &value); err != NOX_OK) return err;
      if (const NOX_ERR err = AppendInsertValue(db, *desc, order, value, given, &list); err != NOX_OK) return err;
    }
  }
  // Re-use and auto-increase keys get their values from the insert itself.
  for (std::uint16_t i = 0; i < fieldCount; ++i) {
    const NOX_FLDDESC& field = desc->fields[i];
    const NOX_KEYOPT option = field.KeyOption();
    const bool hasDefault = field.value && !field.value->isNull;
    if (field.KeyLevel() > 0 && !given[i] && !hasDefault &&
        (option == NOX_KEYOPT_NONE || option == NOX_KEYOPT_NOTNULL)) {
      return InsertSyntax(db, "One of field must give the vaule, but here is no value to give!");
    }
  }
  list.HandOut(values, count);
  if (table) *table = desc.release();
  return NOX_OK;
}

NOX_ERR ParserUpdate(NOX_DB* db, char* text, char* tableName, NOX_FLDVALUE** values,
                     std::uint16_t* count, NOX_WHERE** where, NOX_TBLDESC** table) {
  if (!db) return NOX_ERR_PARAM;
  if (values) *values = nullptr;
  if (count) *count = 0;
  if (where) *where = nullptr;
  if (table) *table = nullptr;
  if (!text || !tableName || !values || !count || !where) {
    NoxSetError(db, "Function:ParserUpdate,One of parameters is  NULL!");
    return NOX_ERR_PARAM;
  }
  tableName[0] = '\0';

  char* p = text;
  std::string word;
  int used = ReadWord(p, &word);
  if (used == 0 || !IsKeyword(word, "update")) {
    NoxSetError(db, "Function:ParserUpdate,Syntax Error:Cannot find key word 'update'!");
    return NOX_ERR_PARAM;
  }
  p += used;
  std::string name;
  used = ReadWord(p, &name);
  if (used == 0 || name.size() >= NOX_NAME_SIZE - 1) {
    NoxSetError(db, "Function:ParserUpdate,Table name Error!");
    return NOX_ERR_PARAM;
  }
  std::memcpy(tableName, name.c_str(), name.size() + 1);
  p += used;
  used = ReadWord(p, &word);
  if (used == 0 || !IsKeyword(word, "set")) {
    NoxSetError(db, "Function:ParserUpdate,Syntax Error:Cannot find key word 'set'!");
    return NOX_ERR_PARAM;
  }
  p += used;

  char* assignments = p;
  char* condition = nullptr;
  std::size_t at = 0;
  switch (FindWhereKeyword(p, &at)) {
    case WhereFound::kOpenQuote:
      NoxSetError(db, "Function:ParserUpdate,Syntax Error:A quote is not closed!");
      return NOX_ERR_UPDATE_SYNTAX;
    case WhereFound::kFound:
      p[at] = '\0';
      condition = p + at + 5;
      if (*condition != '\0') ++condition;  // the character after the keyword goes with it
      TrimSpaces(condition);
      if (condition[0] == '\0') {
        NoxSetError(db, "Function:ParserUpdate,Syntax Error:Must be some conditions after key word 'where'!");
        return NOX_ERR_UPDATE_SYNTAX;
      }
      break;
    case WhereFound::kNone:
      break;
  }
  TrimSpaces(assignments);
  if (assignments[0] == '\0') {
    NoxSetError(db, "Function:ParserUpdate,Content Error!");
    return NOX_ERR_PARAM;
  }

  // The where clause is read over the descriptor loaded here, which the update then works on,
  // instead of each loading its own; only a name the where parser would read otherwise (an empty
  // or bracketed one) has the clause load its table itself, as it always did.
  std::unique_ptr<NOX_WHERE, WhereDeleter> clause;
  const bool sameName = tableName[0] != '\0' && nox::schema::PrepareName(tableName) == tableName;
  if (condition && !sameName) {
    NOX_WHERE* parsed = nullptr;
    if (const NOX_ERR err = NoxParseWhereClause(db, tableName, condition, &parsed); err != NOX_OK) return err;
    clause.reset(parsed);
  }
  NOX_TBLDESC* loaded = nullptr;
  if (const NOX_ERR err = NoxLoadTableDesc(db, tableName, &loaded); err != NOX_OK) {
    // The where parser's load came first and answered with its own message.
    if (condition && sameName) return err;
    NoxSetError(db, "Function:ParserUpdate,Error:Table Name is not existed or table is cannot open now!");
    return err;
  }
  std::unique_ptr<NOX_TBLDESC> desc(loaded);
  if (condition && sameName) {
    NOX_WHERE* parsed = nullptr;
    if (const NOX_ERR err = ParseWhereText(db, desc.get(), condition, &parsed); err != NOX_OK) return err;
    clause.reset(parsed);
  }

  // The scan for "where" already refused an open literal, so the commas can be counted.
  const std::uint16_t commas = CountTopLevelCommas(assignments);
  if (commas == 0xFFFF) {
    NoxSetError(db, "Function:ParserUpdate,Content Error!");
    return NOX_ERR_UPDATE_SYNTAX;
  }
  ValueList list;
  list.list = AllocFldValues(commas + 1u);
  if (!list.list) return NOX_ERR_NO_MEMORY;
  char* cursor = assignments;
  for (std::uint32_t i = 0; i <= commas; ++i) {
    char* item = NextTopLevelItem(&cursor);
    char* equals = item ? std::strchr(item, '=') : nullptr;
    if (!equals) {
      NoxSetError(db, "Function:ParserUpdate,Content Error!");
      return NOX_ERR_PARAM;
    }
    *equals = '\0';
    std::uint16_t order = 0;
    if (const NOX_ERR err = NoxFindFldOrder(db, desc.get(), item, &order); err != NOX_OK) return err;
    const NOX_FLDDESC* field = FieldOfOrder(*desc, order);
    if (!field) {
      NoxSetError(db, "Field [%s] is not in table [%s]!", item, tableName);
      return NOX_ERR_NOT_FOUND;
    }
    const NOX_TYPE type = ValueTypeOf(*field);
    NOX_FLDVALUE& element = list.list[list.count];
    if (const NOX_ERR err = ParseStoredValueText(db, &element.value, equals + 1, type); err != NOX_OK) return err;
    element.FldOrder = order;
    // The literal NULL has no type of its own; it takes its field's, so that the update sees a
    // null of a type the field stores.
    if (element.value.isNull && element.value.type == 0) element.value.type = type;
    ++list.count;
    if (i == commas && cursor) {
      // More items than a saturated count has room for.
      NoxSetError(db, "Function:ParserUpdate,Content Error!");
      return NOX_ERR_PARAM;
    }
  }
  list.HandOut(values, count);
  *where = clause.release();
  if (table) *table = desc.release();
  return NOX_OK;
}

std::uint16_t CountTopLevelCommas(const char* text) {
  if (!text) return 0;
  std::string_view rest(text);
  std::uint16_t commas = 0;
  for (;;) {
    const nox::sqltext::TopLevelScan scan = nox::sqltext::ScanTopLevel(rest, ",", false);
    if (scan.openQuote) return 0xFFFF;
    if (scan.at == rest.size()) return commas;
    if (commas < 0xFFFE) ++commas;
    rest.remove_prefix(scan.at + 1);
  }
}

char* NextTopLevelItem(char** cursor) {
  if (!cursor || !*cursor) return nullptr;
  char* item = *cursor;
  const std::string_view text(item);
  const nox::sqltext::TopLevelScan scan = nox::sqltext::ScanTopLevel(text, ",", false);
  if (scan.openQuote) {
    *cursor = nullptr;
    return nullptr;
  }
  if (scan.at == text.size()) {
    *cursor = nullptr;
  } else {
    item[scan.at] = '\0';
    *cursor = item + scan.at + 1;
  }
  return item;
}
