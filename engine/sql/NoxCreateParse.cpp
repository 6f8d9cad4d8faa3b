// The create-table statement parser and the statement-text reading it shares with the other
// statement parsers.
#include "engine/sql/NoxCreateParse.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "engine/NoxValue.h"

namespace nox::sqltext {

// The text must start with '(' and end with ')', which the caller has to check first; at least two
// characters then exist, so both cuts stay inside it. The result points into the same buffer,
// which must outlive it.
char* OpenParenBody(char* text) {
  text[std::strlen(text) - 1] = '\0';
  char* body = text + 1;
  StripParens(body);
  return body;
}

}  // namespace nox::sqltext

namespace {

using nox::sqltext::IsBlankOrTab;
using nox::sqltext::IsKeyword;
using nox::sqltext::SkipBlanks;
using nox::sqltext::Trim;

// Small enough for the single byte in which a length is kept.
constexpr std::size_t kMaxCharLength = 240;

bool IsAsciiLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Reads a decimal number the way the standard decimal reader does (blanks, a sign, digits up to
// the first other character). False for a negative number; a number too large for any length is
// held at a value above every limit.
bool ReadLength(std::string_view text, std::size_t* length) {
  // "+20" gives 20, and no digits at all give 0. "300" is held at 241, which the caller then
  // refuses as too long. "-0" passes, because its value is 0.
  std::size_t i = SkipBlanks(text, 0);
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  *length = nox::sqltext::ReadDigits(text, &i, kMaxCharLength + 1);
  return !negative || *length == 0;
}

struct TypeWord {
  const char* word;
  NOX_TYPE type;
};

// The word char is missing on purpose: it may carry a length and is matched separately in
// NoxReadTypeWord. The entries are compared with the whole word, so int and int16 can't be
// confused and their order doesn't matter.
constexpr TypeWord kTypeWords[] = {
    {"int16", NOX_INT16},         {"boolean", NOX_BOOLEAN}, {"uint16", NOX_UINT16},
    {"int32", NOX_INT32},         {"int", NOX_INT32},       {"icon", NOX_ICON},
    {"uint32", NOX_UINT32},       {"date", NOX_DATE},       {"time", NOX_TIME},
    {"float", NOX_FLOAT},         {"double", NOX_DOUBLE},   {"currency", NOX_CURRENCY},
    {"datetime", NOX_DATETIME},   {"varchar", NOX_VARCHAR}, {"image", NOX_IMAGE},
    {"blob", NOX_BLOB},           {"condition", NOX_CONDITION},
    {"calculate", NOX_CALCULATE}, {"list", NOX_LIST},       {"join", NOX_JOIN},
};

// Writes the message (with `subject` where it has a "%s") and answers the statement's syntax code.
NOX_ERR Refuse(NOX_DB* db, const char* message, const std::string& subject = {}) {
  // The message is used as a format string, so it must be one of the parser's own literals; text
  // from the statement belongs in subject. A message without "%s" simply leaves the extra argument
  // unused.
  NoxSetError(db, message, subject.c_str());
  return NOX_ERR_LITERAL;
}

std::string NextWord(std::string_view item, std::size_t* pos) {
  return std::string(nox::sqltext::NextBlankWord(item, pos));
}

// The default value's text that follows the word default: up to the next blank or tab outside
// quotes and parentheses.
NOX_ERR ReadDefault(NOX_DB* db, NOX_TYPE type, std::string_view item, std::size_t* pos, NoxValuePtr* value) {
  *pos = SkipBlanks(item, *pos);
  const std::string_view rest = item.substr(*pos);
  const nox::sqltext::TopLevelScan scan = nox::sqltext::ScanTopLevel(rest, " \t", false);
  if (scan.openQuote) return Refuse(db, "Unrecognized Filed Describer [%s]: ''' mismatch !", std::string(rest));
  // The value parser takes a writable char*, while item is only a view, so the literal is copied
  // first.
  std::string text(rest.substr(0, scan.at));
  *pos += scan.at;
  NOX_VALUE parsed{};
  const NOX_ERR err = ParseStoredValueText(db, &parsed, text.data(), type);
  // Running out of memory keeps its own code; every other failure becomes the literal error, like
  // the rest of this parser's syntax failures.
  if (err != NOX_OK) return err == NOX_ERR_NO_MEMORY ? err : NOX_ERR_LITERAL;
  value->reset(new NOX_VALUE(parsed));
  return NOX_OK;
}

// One field definition: name, type word, options.
NOX_ERR ParseFieldDef(NOX_DB* db, const std::string& item, NOX_FLDDESC* field) {
  std::string name;
  std::size_t pos = 0;
  // Brackets allow blanks in a name: with "[first name] char(20)" the closing bracket is at 11,
  // the name is "first name" and reading goes on at 12. Without a closing bracket the whole item
  // counts as the name, and the test for a missing type then refuses it.
  if (!item.empty() && item[0] == '[') {
    const std::size_t close = item.find(']', 1);
    name = item.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    pos = close == std::string::npos ? item.size() : close + 1;
  } else {
    while (pos < item.size() && !IsBlankOrTab(item[pos])) ++pos;
    name = item.substr(0, pos);
  }
  pos = SkipBlanks(item, pos);
  // Nothing follows the name, so there is no type. An empty item, such as the one after a trailing
  // comma, ends here too.
  if (pos == item.size()) {
    NoxSetError(db, "Create table: length of a field is 0!");
    return NOX_ERR_LITERAL;
  }
  // A longer name has no room in the descriptor's 48-byte slot.
  if (name.size() >= NOX_NAME_SIZE) return Refuse(db, "Unrecognized Field Describer [%s]!", item);

  NOX_TYPE type = 0;
  std::uint8_t length = 0;
  if (const NOX_ERR err = NoxReadTypeWord(db, NextWord(item, &pos), &type, &length); err != NOX_OK) return err;

  // Options and default are collected in locals and written to the field after the last word has
  // been accepted, so a refused definition leaves the descriptor as it was.
  NOX_KEYOPT option = NOX_KEYOPT_NONE;
  NoxValuePtr value;
  // NextWord answers an empty string at the end of the item, which ends the loop.
  for (std::string word = NextWord(item, &pos); !word.empty(); word = NextWord(item, &pos)) {
    if (IsKeyword(word, "not")) {
      const std::string next = NextWord(item, &pos);
      if (!IsKeyword(next, "null")) {
        return Refuse(db, "Unrecognized Filed Describer [%s]: after 'not',must be 'null' !", next);
      }
      option = NOX_KEYOPT_NOTNULL;
    } else if (IsKeyword(word, "auto-increase")) {
      if (option != NOX_KEYOPT_NONE) return Refuse(db, "if a field is 're-use',it cannot be 'auto-increase'!");
      option = NOX_KEYOPT_AUTOINC;
    } else if (IsKeyword(word, "re-use")) {
      if (option != NOX_KEYOPT_NONE) return Refuse(db, "if a field is 'auto-increase',it cannot be 're-use'!");
      option = NOX_KEYOPT_REUSE;
    } else if (IsKeyword(word, "default")) {
      if (const NOX_ERR err = ReadDefault(db, type, item, &pos, &value); err != NOX_OK) return err;
      if (type == NOX_LIST) length = 48;
    } else {
      return Refuse(db, "Unrecognized Filed Describer [%s] !", word);
    }
  }
  // "default null" means the same as no default. For a join field this leaves no target, and the
  // resolver then refuses the field.
  if (value && value->isNull) value.reset();

  field->SetName(name);
  field->SetType(type);
  field->SetLength(length);
  field->SetKeyOption(option);
  // The setters above must run first. The resolver falls back on the field's own name when the
  // target has no point, and it replaces the length and the key option, so a join field keeps no
  // option written for it. The target text stays owned by value and is released on return.
  if (type == NOX_JOIN) return NoxResolveJoinField(db, field, value ? value->v.text : nullptr, NOX_ERR_LITERAL);
  field->value = std::move(value);
  return NOX_OK;
}

// The field is taken by value and moved into the table, so its default has one owner throughout.
// Names are compared before the count is tested, so a duplicate is reported as such even in a full
// table.
NOX_ERR AddFieldDesc(NOX_DB* db, NOX_TBLDESC* desc, NOX_FLDDESC field) {
  for (const NOX_FLDDESC& other : desc->fields) {
    if (nox::schema::NamesEqual(other.Name(), field.Name())) {
      NoxSetError(db, "New Field Name is conflicted with other Fields!");
      return NOX_ERR_FIELD_EXISTS;
    }
  }
  // The field count is a single byte in the table header.
  if (desc->fields.size() >= NOX_MAX_FIELDS) {
    NoxSetError(db, "Too many fields!");
    return NOX_ERR_FIELD_EXISTS;
  }
  desc->fields.push_back(std::move(field));
  // The count in the header has to follow the vector, because readers of the descriptor such as
  // NoxResolveJoinField use both.
  desc->SetFieldCount(static_cast<std::uint8_t>(desc->fields.size()));
  return NOX_OK;
}

NOX_ERR SetKeyField(NOX_DB* db, NOX_TBLDESC* desc, const std::string& name) {
  // Looks at the fields that are already in the key: once one of them is re-use or auto-increase,
  // no further name is accepted.
  for (const NOX_FLDDESC& field : desc->fields) {
    const NOX_KEYOPT option = field.KeyOption();
    if (field.KeyLevel() > 0 && (option == NOX_KEYOPT_REUSE || option == NOX_KEYOPT_AUTOINC)) {
      return Refuse(db, "The table can only have one Key Field of 'atuo-increasment' or 're-use'!");
    }
  }
  for (NOX_FLDDESC& field : desc->fields) {
    if (!nox::schema::NamesEqual(field.Name(), name)) continue;
    // A field named twice would leave a key count that no key level matches.
    if (field.KeyLevel() > 0) break;
    // This is a range test on the numeric type codes, so it depends on their order: a new type
    // code between these two would become allowed as a key.
    if (field.Type() < NOX_INT16 || field.Type() >= NOX_VARCHAR) {
      return Refuse(db, "[%s]: Incorrect Data Type and Cannot set to Key!", name);
    }
    // The count is raised first and then serves as the level, so the first key field gets 1 and
    // the second 2. Level 0 is left to mean that a field is not in the key.
    desc->SetKeyCount(static_cast<std::uint8_t>(desc->KeyCount() + 1));
    field.SetKeyLevel(desc->KeyCount());
    return NOX_OK;
  }
  return Refuse(db, "Unrecognized Primary Key Describer [%s] !", name);
}

bool IsKeyClause(const std::string& item) {
  return nox::sqltext::KeywordStartsAt(item, 0, "primary");
}

// "primary key ( name , name , ... )": appends the names, trimmed and without brackets.
NOX_ERR ParseKeyClause(NOX_DB* db, const std::string& item, std::vector<std::string>* names) {
  // 7 is the length of "primary", which IsKeyClause has already matched at the start of the item;
  // the function must not be called for other items. The 3 further down is the length of "key" in
  // the same way.
  std::size_t pos = SkipBlanks(item, 7);
  if (!nox::sqltext::KeywordStartsAt(item, pos, "key")) {
    return Refuse(db, "Unrecognized Field Describer [%s]: word 'key' losing!", item);
  }
  pos = SkipBlanks(item, pos + 3);
  if (pos == item.size() || item[pos] != '(') {
    return Refuse(db, "Unrecognized Field Describer [%s]: word '(' and ')' losing!", item);
  }
  // When '(' is the last character, the length item.size() - pos - 2 below would wrap around, so
  // that case is refused here. For "primary key (a, b)" pos is 12 and the size 18, which leaves
  // the 4 characters "a, b".
  if (pos == item.size() - 1 || item.back() != ')') {
    return Refuse(db, "Unrecognized Field Describer [%s]: word ')' losing!", item);
  }
  std::string_view list = std::string_view(item).substr(pos + 1, item.size() - pos - 2);
  for (;;) {
    const nox::sqltext::TopLevelScan scan = nox::sqltext::ScanTopLevel(list, ",", true);
    names->push_back(nox::schema::PrepareName(std::string(list.substr(0, scan.at)).c_str()));
    // A scan that reaches the end found no further comma, so the name just added was the last.
    if (scan.at == list.size()) return NOX_OK;
    list.remove_prefix(scan.at + 1);
  }
}

}  // namespace

// Splits the word into its leading letters and digits and an optional part from '(' on: "char(20)"
// gives char with length 20, plain "char" gives length 0. "int32(4)" is refused, because the table
// is searched with the whole word. The alter-table parser uses it as well, so a change here
// affects both statements.
NOX_ERR NoxReadTypeWord(NOX_DB* db, std::string_view word, NOX_TYPE* type, std::uint8_t* length) {
  std::size_t letters = 0;
  while (letters < word.size() && IsAsciiLetterOrDigit(word[letters])) ++letters;
  std::size_t size = 0;
  bool sizeReadable = true;
  if (letters < word.size()) {
    if (word[letters] != '(') return Refuse(db, "Create table:  Unrecognized Fields type [%s]!", std::string(word));
    // An unreadable size is only remembered here, so that an unknown type is reported before a bad
    // length.
    sizeReadable = ReadLength(word.substr(letters + 1), &size);
  }
  *type = 0;
  if (letters >= 4 && IsKeyword(word.substr(0, 4), "char")) {
    *type = NOX_CHAR;
  } else {
    // Only char carries a length: any other word must stand alone.
    for (const TypeWord& entry : kTypeWords) {
      if (IsKeyword(word, entry.word)) *type = entry.type;
    }
  }
  if (*type == 0) return Refuse(db, "Create table:  Unrecognized Fields type [%s]!", std::string(word));
  if (!sizeReadable || size > kMaxCharLength) return Refuse(db, "Max Length of Char-type is 240!");
  *length = static_cast<std::uint8_t>(size);
  return NOX_OK;
}

// Turns a join target into the descriptor's table id, join type, length and join name by loading
// the table it points to. The field is changed only after the target has been found, so a failure
// leaves it as it was. failCode lets each statement parser answer with its own syntax code.
NOX_ERR NoxResolveJoinField(NOX_DB* db, NOX_FLDDESC* field, const char* target, NOX_ERR failCode) {
  const std::string text = Trim(target ? target : "");
  // Names hold no point, so the first one outside a bracketed table name divides the two parts.
  const std::size_t close = !text.empty() && text[0] == '[' ? text.find(']') : 0;
  // For "[a.b].c" the closing bracket is at 4, so the search starts there and finds the point at
  // 5, not the one inside the name.
  const std::size_t point = text.find('.', close == std::string::npos ? 0 : close);
  const std::string table = nox::schema::PrepareName(text.substr(0, point).c_str());
  // Without a point the target is only a table, and the joined field is the one named like this
  // field: a field city with the target towns means towns.city. The field's name must therefore be
  // set before the call.
  const std::string fieldName =
      point == std::string::npos ? std::string(field->Name()) : nox::schema::PrepareName(text.substr(point + 1).c_str());
  if (table.empty()) {
    NoxSetError(db, "Join field must point to a table!");
    return failCode;
  }
  NOX_TBLDESC* loaded = nullptr;
  if (NoxLoadTableDesc(db, table.c_str(), &loaded) != NOX_OK) {
    NoxSetError(db, "Join field must point to a EXISTED table!");
    return failCode;
  }
  // The loaded descriptor belongs to this function; the pointer releases it on every way out
  // below.
  const std::unique_ptr<NOX_TBLDESC> targetTable(loaded);
  // Taking the smaller of the two counts keeps the index inside the vector even if the header
  // count is larger.
  const std::size_t count = std::min<std::size_t>(targetTable->FieldCount(), targetTable->fields.size());
  for (std::size_t i = 0; i < count; ++i) {
    const NOX_FLDDESC& found = targetTable->fields[i];
    if (!nox::schema::NamesEqual(found.Name(), fieldName)) continue;
    field->SetTableID(targetTable->TableID());
    field->SetJoinType(found.Type());
    field->SetLength(found.Length());
    field->SetJoinName(found.Name());
    field->SetKeyOption(NOX_KEYOPT_NONE);
    // A join field has a target instead of a default, so no default may stay behind.
    field->value.reset();
    return NOX_OK;
  }
  NoxSetError(db, "Join field must be a EXISTED field!");
  return failCode;
}

NOX_ERR NoxParseCreateTable(NOX_DB* db, char* text, NOX_TBLDESC** desc) {
  // Without a handle there is nowhere to put a message, so this case is answered by the code
  // alone.
  if (!db) return NOX_ERR_PARAM;
  if (!text || !desc) {
    NoxSetError(db, "Function:NoxParseCreateTable,One of parameters is  NULL!");
    return NOX_ERR_PARAM;
  }
  *desc = nullptr;
  // Trims the caller's buffer in place. The test for an empty text that follows also makes
  // strlen(text) - 1 a valid index when the closing parenthesis is checked.
  TrimSpaces(text);
  if (text[0] == '\0') {
    NoxSetError(db, "Function:NoxParseCreateTable,The lenght of SQL is 0!");
    return NOX_ERR_PARAM;
  }

  char* p = text;
  const NOX_ERR head = nox::sqltext::ReadHeadWords(
      db, &p, {{"create", "Cannot found 'create' Key words!"}, {"table", "Cannot found 'table' Key words!"}}, text,
      NOX_ERR_LITERAL);
  if (head != NOX_OK) return head;
  std::string name;
  while (IsBlankOrTab(*p)) ++p;
  const int used = nox::sqltext::ReadWord(p, &name);
  if (used == 0) return Refuse(db, "Not completed SQL sentence [%s]!", text);
  const std::size_t writtenLength = static_cast<std::size_t>(used);  // brackets included
  p += used;
  while (IsBlankOrTab(*p)) ++p;
  if (*p != '(') return Refuse(db, "Cannot found '(' after Key words 'values'!");
  if (text[std::strlen(text) - 1] != ')') return Refuse(db, "Word ')' mismatch the word '(' after Key words 'values'!");
  // The length counts as written, so a name in brackets has two characters less to use.
  if (writtenLength >= NOX_NAME_SIZE) return Refuse(db, "Function:NoxParseCreateTable,TblName Cannot be longer than 47 Chars!");

  // Held by a unique pointer until the very end, so every early return releases the half-built
  // table and leaves *desc null.
  std::unique_ptr<NOX_TBLDESC> table(new NOX_TBLDESC);
  table->SetName(name);
  table->SetFieldListOffset(NOX_TBLDESC::kSize);

  // Key names are only collected while the body is read, since a key clause may stand before the
  // fields it names.
  std::vector<std::string> keyNames;
  // rest looks into the statement's own buffer, which must not be changed while the loop runs.
  std::string_view rest(nox::sqltext::OpenParenBody(p));
  // An empty body holds no item; after a comma an item always follows, if only an empty one.
  for (bool more = !rest.empty(); more;) {
    const nox::sqltext::TopLevelScan scan = nox::sqltext::ScanTopLevel(rest, ",", true);
    const std::string item = Trim(rest.substr(0, scan.at));
    if (scan.openQuote) return Refuse(db, "Unrecognized Field Describer [%s]!", item);
    NOX_ERR err = NOX_OK;
    if (IsKeyClause(item)) {
      err = ParseKeyClause(db, item, &keyNames);
    } else {
      NOX_FLDDESC field;
      err = ParseFieldDef(db, item, &field);
      // The order is the number of fields added so far, so the first field gets 0; key clauses
      // don't count.
      field.SetFldOrder(static_cast<std::uint8_t>(table->fields.size()));
      if (err == NOX_OK) err = AddFieldDesc(db, table.get(), std::move(field));
    }
    if (err != NOX_OK) return err;
    more = scan.at < rest.size();
    // The 1 skips the comma. With "a int32," rest is then empty while more is true, so one more
    // empty item is read and ParseFieldDef refuses it.
    if (more) rest.remove_prefix(scan.at + 1);
  }
  // Levels are given in the order in which the names were written, not in the order of the fields.
  for (const std::string& keyName : keyNames) {
    if (const NOX_ERR err = SetKeyField(db, table.get(), keyName); err != NOX_OK) return err;
  }
  // Only an empty body gets here without fields, because a key clause alone has already failed in
  // SetKeyField.
  if (table->fields.empty()) {
    NoxSetError(db, "At least one field should add to the new table!");
    return NOX_ERR_LITERAL;
  }
  *desc = table.release();
  return NOX_OK;
}
