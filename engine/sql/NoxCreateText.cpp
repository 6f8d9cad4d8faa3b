// The create-table text generator.
#include "engine/sql/NoxCreateText.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/NoxValue.h"

namespace {

// One row of the type table. FieldTypeToSQL finds the row by type code and uses the dialect's word
// as a printf format, so a word may hold one %d at most and no other percent sign.
struct TypeWords {
  NOX_TYPE type;
  const char* engine;
  const char* access;  // "char(%d)" forms take the field's length, or 48 where the engine has none
};

// The Access column loses detail: uint16, int32, uint32, condition and icon all become int there,
// and date, time and datetime all become datetime. A type code without a row makes FieldTypeToSQL
// return 1.
constexpr TypeWords kTypeWords[] = {
    {NOX_INT16, " int16", " SMALLINT"},        {NOX_UINT16, " uint16", " int"},
    {NOX_INT32, " int32", " int"},             {NOX_UINT32, " uint32", " int"},
    {NOX_CURRENCY, " currency", " currency"},  {NOX_FLOAT, " float", " float"},
    {NOX_DOUBLE, " double", " double"},        {NOX_DATETIME, " datetime", " datetime"},
    {NOX_DATE, " date", " datetime"},          {NOX_TIME, " time", " datetime"},
    {NOX_CHAR, " char(%d)", " char(%d)"},      {NOX_VARCHAR, " varchar", " memo"},
    {NOX_BOOLEAN, " boolean", " SMALLINT"},    {NOX_CONDITION, " condition", " int"},
    {NOX_CALCULATE, " calculate", " double"},  {NOX_ICON, " icon", " int"},
    {NOX_IMAGE, " image", " image"},           {NOX_BLOB, " blob", " image"},
    {NOX_LIST, " list", " char(%d)"},          {NOX_JOIN, " join", " char(%d)"},
};

constexpr int kAccessListLength = 48;

// Zero and negative dialect numbers mean the engine's own dialect.
bool IsAccess(int dialect) { return dialect > 0; }

template <typename... Args>
void Append(std::string* text, const char* format, Args... args) {
  // The first call only measures. The buffer has one byte more for the terminator, which is not
  // copied into the text. An empty or failed format adds nothing.
  const int length = std::snprintf(nullptr, 0, format, args...);
  if (length <= 0) return;
  std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
  std::snprintf(buffer.data(), buffer.size(), format, args...);
  text->append(buffer.data(), static_cast<std::size_t>(length));
}

// A name that is legal has no square bracket in it, so it stands safely between them.
bool IsWritableName(std::string_view name) {
  // The size must stay below NOX_NAME_SIZE. The view is copied because NoxIsLegalName takes a
  // terminated string.
  return !name.empty() && name.size() < NOX_NAME_SIZE && NoxIsLegalName(std::string(name).c_str());
}

// A text between single quotes, with its quotes and backslashes escaped the way the engine's
// literals read them back.
void AppendQuoted(std::string* text, const char* value) {
  const std::size_t length = std::strlen(value);
  // Room for the worst case, where each character gains an escape: a text of three quotes needs 2
  // * 3 + 1 = 7 bytes.
  std::vector<char> escaped(2 * length + 1);
  std::memcpy(escaped.data(), value, length + 1);
  NoxEscapeSqlText(escaped.data(), escaped.size());
  Append(text, " '%s' ", escaped.data());
}

void AppendNumber(std::string* text, double x, int decimals) {
  char number[NOX_NUMBER_TEXT_SIZE];
  NoxDoubleToStr(number, x, decimals);
  Append(text, " %s ", number);
}

// The default value of `field` written after " default ", by the field's type.
void AppendDefault(std::string* text, const NOX_FLDDESC& field, const NOX_VALUE& value) {
  const NOX_PAYLOAD& v = value.v;
  // The casts and PRI macros match each conversion to the width of the payload member it reads.
  // Dates and times are written as plain numbers, not as calendar text.
  switch (field.Type()) {
    case NOX_INT16:
      Append(text, " %d ", static_cast<int>(v.i16));
      break;
    case NOX_UINT16:
    case NOX_BOOLEAN:
      Append(text, " %u ", static_cast<unsigned>(v.u16));
      break;
    case NOX_INT32:
    case NOX_DATE:
    case NOX_TIME:
      Append(text, " %" PRId32 " ", v.i32);
      break;
    case NOX_UINT32:
    case NOX_ICON:
      Append(text, " %" PRIu32 " ", v.u32);
      break;
    case NOX_CURRENCY:
      if (v.currency == 0) {
        text->append(" 0.0 ");
      } else {
        char number[NOX_NUMBER_TEXT_SIZE];
        CurrencyToStr(number, v.currency);
        Append(text, " %s ", number);
      }
      break;
    case NOX_FLOAT:
      // Magnitudes below 1e-7 are written as plain zero, so 0.00000005 gives 0.0. Others get four
      // decimals here and eight for a double.
      if (std::fabs(v.f32) < 1e-7) {
        text->append(" 0.0 ");
      } else {
        AppendNumber(text, v.f32, 4);
      }
      break;
    case NOX_DOUBLE:
      if (std::fabs(v.f64) < 1e-7) {
        text->append(" 0.0 ");
      } else {
        AppendNumber(text, v.f64, 8);
      }
      break;
    case NOX_DATETIME: {
      char when[NOX_DATETIME_TEXT_SIZE];
      FormatDateTime(when, v.dt.date, v.dt.time);
      Append(text, " %s ", when);
      break;
    }
    case NOX_CHAR:
    case NOX_VARCHAR:
    case NOX_LIST:
    case NOX_CONDITION:
    case NOX_CALCULATE:
      // The case was chosen by the field's type, but the value carries its own, which must hold a
      // pointer before v.text may be read as one.
      if (ValueTypeHoldsPointer(value.type) && v.text) AppendQuoted(text, v.text);
      break;
    default:  // image, blob and join values have no text form
      break;
  }
}

// Options without a word give an empty string, not null, so the caller can append the result
// unchecked.
const char* KeyOptionText(NOX_KEYOPT option) {
  switch (option) {
    case NOX_KEYOPT_NOTNULL:
      return " not null ";
    case NOX_KEYOPT_AUTOINC:
      return " auto-increase";
    case NOX_KEYOPT_REUSE:
      return " re-use ";
    default:
      return "";
  }
}

void AppendField(std::string* text, const NOX_FLDDESC& field, int dialect) {
  const std::string name(field.Name());
  // For Access the AUTOINCREMENT phrase stands in place of the type word, so this must be decided
  // before the type is written.
  if (IsAccess(dialect) && field.KeyOption() == NOX_KEYOPT_AUTOINC) {
    Append(text, " [%s]  AUTOINCREMENT(1,1) ", name.c_str());
    return;
  }
  std::string type;
  FieldTypeToSQL(&field, &type, dialect);
  Append(text, " [%s] %s ", name.c_str(), type.c_str());
  // Access text keeps only the not null option; re-use and default values are left out.
  if (IsAccess(dialect)) {
    if (field.KeyOption() == NOX_KEYOPT_NOTNULL) text->append(" not null ");
    return;
  }
  text->append(KeyOptionText(field.KeyOption()));
  if (field.value && !field.value->isNull) {
    text->append(" default ");
    AppendDefault(text, field, *field.value);
  }
}

// Drops the last two characters of the text (the comma and blank of the last " , ").
void DropLastTwo(std::string* text) { text->resize(text->size() >= 2 ? text->size() - 2 : 0); }

}  // namespace

int FieldTypeToSQL(const NOX_FLDDESC* field, std::string* text, int dialect) {
  if (!field || !text) return 1;
  text->clear();
  for (const TypeWords& words : kTypeWords) {
    if (words.type != field->Type()) continue;
    const bool access = IsAccess(dialect);
    const char* format = access ? words.access : words.engine;
    const bool fixedLength = words.type == NOX_CHAR;
    // Only char uses the field's own length: a char field of 30 gives " char(30)", while an Access
    // list or join gives " char(48)". Formats without %d ignore the argument.
    Append(text, format, fixedLength ? static_cast<int>(field->Length()) : kAccessListLength);
    return 0;
  }
  return 1;
}

NOX_ERR NoxGenCreateTableSQL(const NOX_TBLDESC* desc, std::string* text, int dialect) {
  if (!desc || !text || !desc->HasFieldArray()) return NOX_ERR_PARAM;
  const std::uint16_t count = desc->FieldCount();
  if (!IsWritableName(desc->Name())) return NOX_ERR_PARAM;
  // All names are checked before anything is written, and the statement is built in a local
  // string, so a refusal leaves the caller's text as it was.
  for (std::uint16_t i = 0; i < count; ++i) {
    if (!IsWritableName(desc->fields[i].Name())) return NOX_ERR_PARAM;
  }

  std::string out;
  Append(&out, "create table [%s] (", std::string(desc->Name()).c_str());
  for (std::uint16_t i = 0; i < count; ++i) {
    AppendField(&out, desc->fields[i], dialect);
    out.append(" , ");
  }
  // With a key, the comma after the last field stays, as it separates the fields from the key
  // clause.
  if (desc->KeyCount() > 0) {
    out.append(" primary key ( ");
    // Key levels count from 1, and the fields are searched once per level, so the clause follows
    // key order rather than field order: A at level 2 and B at level 1 give "[B] , [A]".
    for (std::uint16_t level = 1; level <= desc->KeyCount(); ++level) {
      for (std::uint16_t i = 0; i < count; ++i) {
        if (desc->fields[i].KeyLevel() == level) Append(&out, "[%s] , ", std::string(desc->fields[i].Name()).c_str());
      }
    }
    DropLastTwo(&out);
    // The first parenthesis closes the key list, the second the statement's body.
    out.append(" ) ) ");
  } else {
    DropLastTwo(&out);
    out.append(" ) ");
  }
  *text = std::move(out);
  return NOX_OK;
}
