// The alter-table statement parser, its statement entry and its default-value conversion.
#include "engine/sql/NoxAlterParse.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/NoxAlter.h"
#include "engine/NoxStatements.h"
#include "engine/NoxValue.h"
#include "engine/sql/NoxArith.h"
#include "engine/sql/NoxCreateParse.h"

namespace {

using nox::sqltext::IsKeyword;

const char kNoFieldName[] = "Function:ParserAlter,Cannot find Delete Field Name!";

// The text goes through "%s", so a percent sign inside it is printed as it stands. Every refusal
// made here carries the same alter-syntax code; the places that need another code or an argument
// in the message call NoxSetError themselves.
NOX_ERR Refuse(NOX_DB* db, const char* text) {
  NoxSetError(db, "%s", text);
  return NOX_ERR_ALTER_SYNTAX;
}

using nox::sqltext::Trim;

void SkipBlanks(const std::string& text, std::size_t* pos) { *pos = nox::sqltext::SkipBlanks(text, *pos); }

// An option word (letters, digits, ".", "_", "-") from *pos on; empty when none stands there.
std::string OptionWord(const std::string& text, std::size_t* pos) {
  // No word can be longer than the whole text, so size() + 1 leaves room for the longest one and
  // its terminator.
  std::vector<char> word(text.size() + 1);
  int consumed = 0;
  // *pos stays where it was when no word is found, and callers recognise that case by the empty
  // result.
  if (ReadIdentifierEx(text.c_str() + *pos, word.data(), word.size(), &consumed) == 0) return {};
  *pos += static_cast<std::size_t>(consumed);
  return word.data();
}

// The decimal value of a key level word; a word that is no number is 0, a larger one is held at
// a level no table reaches.
std::uint8_t KeyLevelOf(const std::string& word) {
  std::size_t pos = 0;
  // The limit 255 is also the largest std::uint8_t, so the cast below loses nothing. "12" gives 12
  // and "300" is held at 255; "12a" stops with pos at 2 of 3 characters and so gives 0.
  const unsigned value = nox::sqltext::ReadDigits(word, &pos, 255);
  return pos == word.size() ? static_cast<std::uint8_t>(value) : 0;
}

// The options after the type word, until the text is used up. An added join field must name
// its target.
NOX_ERR ParseOptions(NOX_DB* db, const std::string& rest, NOX_FLDDESC* field, bool adding) {
  const NOX_TYPE type = field->Type();
  bool hasDefault = false;
  std::size_t pos = 0;
  // The descriptor has a single slot for these options, so a second one is refused, even the same
  // one written twice.
  const auto setOption = [&](NOX_KEYOPT option) {
    if (field->KeyOption() != NOX_KEYOPT_NONE) {
      return Refuse(db, "Function:ParserAlter, 're-use', 'auto-increase', 'not null' only can use one !");
    }
    field->SetKeyOption(option);
    return NOX_OK;
  };
  for (;;) {
    SkipBlanks(rest, &pos);
    if (pos >= rest.size()) {
      // The end of the text is the only successful way out of the loop. For an added join field
      // without a default, the call with a null target is there to fail: NoxResolveJoinField finds
      // no table name, sets the message and answers the alter-syntax code. A modified join field
      // may leave its target out.
      return type == NOX_JOIN && adding && !hasDefault ? NoxResolveJoinField(db, field, nullptr, NOX_ERR_ALTER_SYNTAX)
                                                       : NOX_OK;
    }
    // Kept for the last branch, whose message quotes the text from the unknown word onward, after
    // pos has already moved past it.
    const std::size_t start = pos;
    const std::string word = OptionWord(rest, &pos);
    NOX_ERR err = NOX_OK;
    if (word.empty()) return Refuse(db, kNoFieldName);
    if (IsKeyword(word, "not")) {
      SkipBlanks(rest, &pos);
      if (!IsKeyword(OptionWord(rest, &pos), "null")) {
        return Refuse(db, "Function:ParserAlter, Field Extend Property: 'Not NULL' Error!");
      }
      err = setOption(NOX_KEYOPT_NOTNULL);
    } else if (IsKeyword(word, "auto-increase")) {
      err = setOption(NOX_KEYOPT_AUTOINC);
    } else if (IsKeyword(word, "re-use")) {
      err = setOption(NOX_KEYOPT_REUSE);
    } else if (IsKeyword(word, "KeyLevel")) {
      if (field->KeyLevel() != 0) return Refuse(db, "Function:ParserAlter, Too many 'KeyLevel' !");
      SkipBlanks(rest, &pos);
      // The bound is tested before rest[pos] is read, because the text may end right after the
      // word KeyLevel.
      if (pos >= rest.size() || rest[pos] != '=') {
        return Refuse(db, "Function:ParserAlter, Field Extend Property: 'KeyLevel' Error!");
      }
      ++pos;
      SkipBlanks(rest, &pos);
      const std::string level = OptionWord(rest, &pos);
      if (level.empty()) return Refuse(db, "Function:ParserAlter,Cannot KeyLevel Value Name!");
      field->SetKeyLevel(KeyLevelOf(level));
    } else if (IsKeyword(word, "default")) {
      if (hasDefault) return Refuse(db, "Function:ParserAlter, Too many 'Default value' !");
      hasDefault = true;
      SkipBlanks(rest, &pos);
      // The literal ends at the first blank or tab outside quotes and parentheses. With "'a b' not
      // null" the scan stops at 5, so the text is "'a b'" and the loop goes on with "not null".
      const std::string_view tail = std::string_view(rest).substr(pos);
      const nox::sqltext::TopLevelScan scan = nox::sqltext::ScanTopLevel(tail, " \t", false);
      if (scan.openQuote) {
        NoxSetError(db, "Unrecognized Filed Describer [%s]: ''' mismatch !", std::string(tail).c_str());
        return NOX_ERR_LITERAL;
      }
      // ParseStoredValueText takes a writable char*, so it gets its own copy and rest stays intact
      // for the options that follow.
      std::string text(tail.substr(0, scan.at));
      pos += scan.at;
      NOX_VALUE parsed{};
      if (ParseStoredValueText(db, &parsed, text.data(), type) != NOX_OK) return NOX_ERR_ALTER_SYNTAX;
      // For a join field the literal is the target and not a default. It is used up by the
      // resolver, which takes copies of the names, so the parsed text is freed here and nothing of
      // it stays in the descriptor.
      if (type == NOX_JOIN) {
        err = NoxResolveJoinField(db, field, parsed.isNull ? nullptr : parsed.v.text, NOX_ERR_ALTER_SYNTAX);
        NoxFreeValueText(&parsed);
      } else {
        if (type == NOX_LIST) field->SetLength(48);
        // The payload moves into a heap value owned by the descriptor, so parsed must not be freed
        // on this branch. A NULL default is kept as a value with its null flag set, whereas the
        // create-table parser drops it.
        field->value.reset(new NOX_VALUE(parsed));
      }
    } else {
      NoxSetError(db, "Alter table:  Unrecognized Sql part [%s]!", rest.c_str() + start);
      return NOX_ERR_LITERAL;
    }
    // Failures of setOption and of the join resolver meet here; both have set their message
    // already.
    if (err != NOX_OK) return err;
  }
}

}  // namespace

// Walks p through the head words (alter, table, name, method) and then works on a trimmed copy of
// the body. Results are written as they are found, so after a failure the outputs may be partly
// filled: an unknown method leaves tableName set and the action at 0.
NOX_ERR ParserAlter(NOX_DB* db, char* text, char* tableName, NOX_FLDDESC* field, int* action) {
  if (!db || !text || !tableName || !field || !action) return NOX_ERR_PARAM;
  // ParseOptions tells a repeated KeyLevel by a level that is not 0, so a descriptor left from an
  // earlier statement has to be cleared before any option is read.
  field->bytes.fill(0);
  field->value.reset();
  tableName[0] = '\0';
  *action = 0;

  const char* p = text;
  std::string word;
  // ReadWord answers how many characters it consumed, 0 when there is no word. The cursor moves by
  // that count and not by word.size(), since the count also covers brackets written around a name.
  int used = nox::sqltext::ReadWord(p, &word);
  if (used == 0 || !IsKeyword(word, "alter")) return Refuse(db, "Function:ParserAlter,Cannot find key word 'Alter'!");
  p += used;
  used = nox::sqltext::ReadWord(p, &word);
  if (used == 0 || !IsKeyword(word, "table")) {
    return Refuse(db, "Function:ParserAlter,Cannot find key word 'table' after 'Alter'!");
  }
  p += used;
  used = nox::sqltext::ReadWord(p, &word);
  // A longer name names no table and has no room in the caller's buffer.
  if (used == 0 || word.size() >= NOX_NAME_SIZE) return Refuse(db, "Function:ParserAlter,Cannot find TableName!");
  // The test above keeps the size below NOX_NAME_SIZE, so the name and its terminator fit.
  std::memcpy(tableName, word.c_str(), word.size() + 1);
  p += used;
  used = nox::sqltext::ReadWord(p, &word);
  if (used == 0) {
    return Refuse(db, "Function:ParserAlter,Cannot find Alter table method( 'add' or 'del' or 'modify' is needed. )!");
  }
  if (IsKeyword(word, "add")) {
    *action = NOX_ALTER_ADD;
  } else if (IsKeyword(word, "del")) {
    *action = NOX_ALTER_DELETE;
  } else if (IsKeyword(word, "modify")) {
    *action = NOX_ALTER_MODIFY;
  } else {
    NoxSetError(db, "Unrecognized Alter table Method: [%s]!", word.c_str());
    return NOX_ERR_ALTER_SYNTAX;
  }
  p += used;

  std::string body = Trim(p);
  // Only del may leave the parentheses out. The empty test has to come first, as body[0] is the
  // character that decides.
  if (*action != NOX_ALTER_DELETE && (body.empty() || body[0] != '(')) {
    return Refuse(db, "Function:ParserAlter,Cannot find '(' after Alter table method! ");
  }
  // StripParens edits the characters in place, so the string's size() may no longer match its
  // text. Building the body again from c_str() takes the length up to the terminator.
  StripParens(body.data());
  body = Trim(body.c_str());

  std::string name;
  used = nox::sqltext::ReadWord(body.c_str(), &name);
  if (used == 0) return Refuse(db, kNoFieldName);
  std::string rest = body.substr(static_cast<std::size_t>(used));
  if (*action == NOX_ALTER_DELETE) {
    // A delete names one field and nothing else; words left after the name are refused instead of
    // being ignored.
    if (!Trim(rest).empty()) {
      NoxSetError(db, "Unrecognized Alter table Body [%s]!", body.c_str());
      return NOX_ERR_ALTER_SYNTAX;
    }
    field->SetName(name);
    return NOX_OK;
  }
  if (*action == NOX_ALTER_ADD) {
    field->SetName(name);
    field->SetFldOrder(240);
  } else {
    std::uint16_t order = 0;
    // The existing field must be found by its old name, because the name slot of the descriptor is
    // reserved for the new one. From here on the order is what tells which field is meant.
    if (NoxGetFldOrderOfTable(db, tableName, name.c_str(), &order) != NOX_OK) {
      NoxSetError(db, "Unrecognized Alter table Body [%s] and [%s]!", tableName, name.c_str());
      return NOX_ERR_ALTER_SYNTAX;
    }
    field->SetFldOrder(static_cast<std::uint8_t>(order));
    std::string newName;
    used = nox::sqltext::ReadWord(rest.c_str(), &newName);
    if (used == 0) return Refuse(db, kNoFieldName);
    // The word null keeps the old name: the slot then stays empty, as it was cleared at the start.
    if (!IsKeyword(newName, "null")) field->SetName(newName);
    // After this both add and modify have rest starting at the type word.
    rest.erase(0, static_cast<std::size_t>(used));
  }

  std::size_t pos = 0;
  NOX_TYPE type = 0;
  std::uint8_t length = 0;
  if (const NOX_ERR err = NoxReadTypeWord(db, nox::sqltext::NextBlankWord(rest, &pos), &type, &length);
      err != NOX_OK) {
    return err;
  }
  field->SetType(type);
  field->SetLength(length);
  // Type and length must be set before this call: ParseOptions reads the type from the descriptor,
  // and a list default or a join target replaces the length.
  return ParseOptions(db, rest.substr(pos), field, *action == NOX_ALTER_ADD);
}

// The descriptor is a local that owns its default, so the default is released on return whether
// parsing fails or NoxAlterTable has run.
NOX_ERR NoxExecAlterSQL(NOX_DB* db, const char* text) {
  if (!db || !text || !*text) return NOX_ERR_PARAM;
  std::string statement(text);
  char tableName[NOX_NAME_SIZE];
  NOX_FLDDESC field;
  int action = 0;
  if (const NOX_ERR err = ParserAlter(db, statement.data(), tableName, &field, &action); err != NOX_OK) return err;
  if (field.value) ConvertAlterValueType(field.value.get(), field.Type());
  return NoxAlterTable(db, tableName, &field, action);
}

namespace {

// The whole number a value of types 10 to 40 holds.
bool WholeNumber(const NOX_VALUE& value, std::int64_t* number) {
  // Each type is read through its own payload member, so sign and range survive in 64 bits: an
  // int16 of -1 gives -1, a uint32 of 4294967295 stays positive.
  switch (value.type) {
    case NOX_INT16: *number = value.v.i16; return true;
    case NOX_UINT16: *number = value.v.u16; return true;
    case NOX_INT32: *number = value.v.i32; return true;
    case NOX_UINT32: *number = value.v.u32; return true;
    default: return false;
  }
}

}  // namespace

// The result is built in out and stored only at the end, so a pair without a conversion returns
// with the value untouched. realValue and currency are computed for every source but used only
// after the source type has been tested.
void ConvertAlterValueType(NOX_VALUE* value, NOX_TYPE target) {
  if (!value || value->isNull || value->type == target) return;
  const NOX_TYPE source = value->type;
  const bool real = source == NOX_FLOAT || source == NOX_DOUBLE;
  const double realValue = source == NOX_FLOAT ? value->v.f32 : value->v.f64;
  const double currency = static_cast<double>(value->v.currency) / 10000.0;
  std::int64_t whole = 0;
  const bool isWhole = WholeNumber(*value, &whole);
  NOX_PAYLOAD out{};
  switch (target) {
    case NOX_INT16:
    case NOX_UINT16:
    case NOX_INT32:
    case NOX_UINT32: {
      std::int64_t number = 0;
      if (isWhole) {
        number = whole;
      } else if (source == NOX_CURRENCY) {
        // Integer division drops the fraction toward zero: 19999 units, which is 1.9999, give 1.
        number = value->v.currency / 10000;
      } else if (real) {
        number = TruncToInt64(realValue);
      } else {
        return;
      }
      // One unsigned store serves the signed and the unsigned target, as both share the same bits.
      // Only the low bits are kept: -1 becomes 65535, which reads back as -1 in an int16, and
      // 70000 becomes 4464.
      if (target == NOX_INT16 || target == NOX_UINT16) {
        out.u16 = static_cast<std::uint16_t>(number);
      } else {
        out.u32 = static_cast<std::uint32_t>(number);
      }
      break;
    }
    case NOX_CURRENCY:
      if (isWhole) {
        // The largest whole number here has 32 bits, so the product stays far inside 64 bits; 3
        // becomes 30000.
        out.currency = whole * 10000;
      } else if (real) {
        // Digits after the fourth decimal are cut off, not rounded.
        out.currency = TruncToInt64(realValue * 10000.0);
      } else {
        return;
      }
      break;
    case NOX_FLOAT:
    case NOX_DOUBLE: {
      double number = 0;
      if (isWhole) {
        number = static_cast<double>(whole);
      } else if (source == NOX_CURRENCY) {
        number = currency;
      } else if (real) {
        number = realValue;
      } else {
        return;
      }
      if (target == NOX_FLOAT) {
        out.f32 = static_cast<float>(number);
      } else {
        out.f64 = number;
      }
      break;
    }
    case NOX_DATETIME:
      // A date fills only the date half and a time only the time half of the pair.
      if (source == NOX_DATE) {
        out.dt.date = value->v.u32;
      } else if (source == NOX_TIME) {
        out.dt.time = value->v.u32;
      } else {
        return;
      }
      break;
    case NOX_DATE:
    case NOX_TIME:
      if (isWhole) {
        out.u32 = static_cast<std::uint32_t>(whole);
      } else if (source == NOX_DATETIME) {
        out.u32 = target == NOX_DATE ? value->v.dt.date : value->v.dt.time;
      } else {
        return;
      }
      break;
    default:
      return;
  }
  // Only numbers, dates, times and date-times get this far, so overwriting the payload can't lose
  // a text that the value owns. Payload and type change together, since the type decides which
  // member is read.
  value->v = out;
  value->type = target;
  value->isNull = 0;
  value->length = 0;
}
