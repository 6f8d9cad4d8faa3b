#include "platform/ado/AdoValues.h"

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/ado/AdoSql.h"
#include "platform/win/Windows1252.h"

namespace ado::values {

namespace {

// A number of the variant as the conversions see it; nullopt for a variant that holds none.
struct Number {
  bool integral = false;
  std::int64_t integer = 0;  // when integral
  double real = 0;           // always
};

bool ParseNumberText(const std::string& text, double* out) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  if (begin == end) return false;
  const std::string trimmed = text.substr(begin, end - begin);
  char* stop = nullptr;
  const double value = std::strtod(trimmed.c_str(), &stop);
  if (*stop != '\0' || !std::isfinite(value)) return false;
  *out = value;
  return true;
}

double DecimalToDouble(const DECIMAL& d) {
  double value = static_cast<double>(d.Hi32) * 18446744073709551616.0 + static_cast<double>(d.Lo64);
  for (int i = 0; i < d.scale; ++i) value /= 10.0;
  return (d.sign & 0x80) ? -value : value;
}

bool NumberOf(const Variant& v, Number* n) {
  switch (v.vt) {
    case VT_I2:
    case VT_BOOL:
      n->integral = true;
      n->integer = v.iVal();
      break;
    case VT_I4:
      n->integral = true;
      n->integer = v.lVal();
      break;
    case VT_UI1:
      n->integral = true;
      n->integer = v.bVal();
      break;
    case VT_R4:
      n->real = v.fltVal();
      return std::isfinite(n->real);
    case VT_R8:
    case VT_DATE:
      n->real = v.dblVal();
      return std::isfinite(n->real);
    case VT_CY:
      n->real = static_cast<double>(v.cyVal()) / 10000.0;
      return true;
    case VT_DECIMAL:
      n->real = DecimalToDouble(v.decVal());
      return true;
    case VT_BSTR:
      return ParseNumberText(v.bstrVal(), &n->real);
    default:
      return false;
  }
  n->real = static_cast<double>(n->integer);
  return true;
}

// Rounds half to even, as the variant conversions do; false when the result leaves [low, high].
bool RoundInto(const Number& n, std::int64_t low, std::int64_t high, std::int64_t* out) {
  if (n.integral) {
    if (n.integer < low || n.integer > high) return false;
    *out = n.integer;
    return true;
  }
  const int mode = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double rounded = std::nearbyint(n.real);
  std::fesetround(mode);
  if (!(rounded >= static_cast<double>(low) && rounded <= static_cast<double>(high))) return false;
  *out = static_cast<std::int64_t>(rounded);
  return true;
}

std::string FormatReal(double value, int digits) {
  char text[40];
  std::snprintf(text, sizeof text, "%.*g", digits, value);
  return text;
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" of the 16 bytes a GUID column stores.
std::string GuidText(const std::vector<std::uint8_t>& b) {
  GUID guid{};
  guid.Data1 = static_cast<DWORD>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<DWORD>(b[3]) << 24));
  guid.Data2 = static_cast<WORD>(b[4] | (b[5] << 8));
  guid.Data3 = static_cast<WORD>(b[6] | (b[7] << 8));
  for (int i = 0; i < 8; ++i) guid.Data4[i] = b[8 + static_cast<std::size_t>(i)];
  char text[kGuidTextLength + 1];
  StringFromGUID2(guid, text, sizeof text);
  return text;
}

// A decimal text ("-12.345") as a DECIMAL; false for anything else or more than 19 digits.
bool DecimalFromText(const std::string& text, DECIMAL* out) {
  DECIMAL d;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    if (text[i] == '-') d.sign = 0x80;
    ++i;
  }
  int digits = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9' || ++digits > 19) return false;
    d.Lo64 = d.Lo64 * 10 + static_cast<std::uint64_t>(c - '0');
    if (point) ++d.scale;
  }
  if (digits == 0) return false;
  *out = d;
  return true;
}

std::string Quoted(const jet::Column& column) { return "'" + win::Utf8ToWindows1252(column.name) + "'"; }

}  // namespace

DataTypeEnum AdoType(jet::ColumnType type) {
  switch (type) {
    case jet::ColumnType::kBoolean: return adBoolean;
    case jet::ColumnType::kByte: return adUnsignedTinyInt;
    case jet::ColumnType::kInteger: return adSmallInt;
    case jet::ColumnType::kLong: return adInteger;
    case jet::ColumnType::kCurrency: return adCurrency;
    case jet::ColumnType::kSingle: return adSingle;
    case jet::ColumnType::kDouble: return adDouble;
    case jet::ColumnType::kDateTime: return adDate;
    case jet::ColumnType::kBinary: return adVarBinary;
    case jet::ColumnType::kText: return adVarWChar;
    case jet::ColumnType::kOle: return adLongVarBinary;
    case jet::ColumnType::kMemo: return adLongVarWChar;
    case jet::ColumnType::kGuid: return adGUID;
    case jet::ColumnType::kNumeric: return adNumeric;
  }
  return adEmpty;
}

bool IsFixedSize(jet::ColumnType type) {
  switch (type) {
    case jet::ColumnType::kText:
    case jet::ColumnType::kMemo:
    case jet::ColumnType::kBinary:
    case jet::ColumnType::kOle: return false;
    default: return true;
  }
}

bool IsLong(jet::ColumnType type) { return type == jet::ColumnType::kMemo || type == jet::ColumnType::kOle; }

long CatalogSize(const jet::Column& column) {
  return column.type == jet::ColumnType::kText || column.type == jet::ColumnType::kBinary ? column.maxLength : 0;
}

long FieldSize(const jet::Column& column) {
  switch (column.type) {
    case jet::ColumnType::kByte: return 1;
    case jet::ColumnType::kBoolean:
    case jet::ColumnType::kInteger: return 2;
    case jet::ColumnType::kLong:
    case jet::ColumnType::kSingle: return 4;
    case jet::ColumnType::kCurrency:
    case jet::ColumnType::kDouble:
    case jet::ColumnType::kDateTime: return 8;
    case jet::ColumnType::kGuid: return 16;
    case jet::ColumnType::kNumeric: return 19;
    case jet::ColumnType::kText:
    case jet::ColumnType::kBinary: return column.maxLength;
    case jet::ColumnType::kMemo: return 536870910;
    case jet::ColumnType::kOle: return 1073741823;
  }
  return 0;
}

std::size_t TextLength(const std::string& utf8) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < utf8.size();) units += win::NextUtf8Character(utf8, &i) > 0xFFFF ? 2 : 1;
  return units;
}

bool ToVariant(const jet::Column& column, const jet::Value& value, Variant* out, std::string* error) {
  if (std::holds_alternative<std::monostate>(value)) {
    *out = Variant::Null();
    return true;
  }
  const auto* integer = std::get_if<std::int64_t>(&value);
  const auto* real = std::get_if<double>(&value);
  const auto* text = std::get_if<std::string>(&value);
  const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&value);
  const auto* truth = std::get_if<bool>(&value);
  switch (column.type) {
    case jet::ColumnType::kBoolean:
      if (truth) *out = Variant::Bool(*truth);
      if (integer) *out = Variant::Bool(*integer != 0);
      if (truth || integer) return true;
      break;
    case jet::ColumnType::kByte:
      if (integer && *integer >= 0 && *integer <= 255) {
        *out = Variant::UI1(static_cast<std::uint8_t>(*integer));
        return true;
      }
      break;
    case jet::ColumnType::kInteger:
      if (integer && *integer >= INT16_MIN && *integer <= INT16_MAX) {
        *out = Variant::I2(static_cast<std::int16_t>(*integer));
        return true;
      }
      break;
    case jet::ColumnType::kLong:
      if (integer && *integer >= INT32_MIN && *integer <= INT32_MAX) {
        *out = Variant::I4(static_cast<std::int32_t>(*integer));
        return true;
      }
      break;
    case jet::ColumnType::kCurrency:
      if (integer) {
        *out = Variant::Cy(*integer);
        return true;
      }
      break;
    case jet::ColumnType::kSingle:
      if (real) *out = Variant::R4(static_cast<float>(*real));
      if (real) return true;
      break;
    case jet::ColumnType::kDouble:
      if (real) *out = Variant::R8(*real);
      if (real) return true;
      break;
    case jet::ColumnType::kDateTime:
      if (real) *out = Variant::Date(*real);
      if (real) return true;
      break;
    case jet::ColumnType::kText:
    case jet::ColumnType::kMemo:
      if (text) {
        *out = Variant::Text(win::Utf8ToWindows1252(*text));
        return true;
      }
      break;
    case jet::ColumnType::kBinary:
    case jet::ColumnType::kOle:
      if (bytes) {
        *out = Variant::Bytes(*bytes);
        return true;
      }
      break;
    case jet::ColumnType::kGuid:
      if (bytes && bytes->size() == 16) {
        *out = Variant::Text(GuidText(*bytes));
        return true;
      }
      if (text) {
        *out = Variant::Text(win::Utf8ToWindows1252(*text));
        return true;
      }
      break;
    case jet::ColumnType::kNumeric: {
      DECIMAL d;
      if (text && DecimalFromText(*text, &d)) {
        *out = Variant::Decimal(d);
        return true;
      }
      if (real && DecimalFromText(FormatReal(*real, 15), &d)) {
        *out = Variant::Decimal(d);
        return true;
      }
      if (integer && DecimalFromText(std::to_string(*integer), &d)) {
        *out = Variant::Decimal(d);
        return true;
      }
      break;
    }
  }
  *error = "The value of field " + Quoted(column) + " does not match the field's type.";
  return false;
}

bool FromVariant(const jet::Column& column, const Variant& value, jet::Value* out, std::string* error) {
  if (value.vt == VT_EMPTY || value.vt == VT_NULL) {
    *out = std::monostate{};
    return true;
  }
  auto refuse = [&](const char* why) {
    *error = "The value given to field " + Quoted(column) + " " + why + ".";
    return false;
  };
  Number n;
  const bool numeric = value.vt != (VT_ARRAY | VT_UI1) && NumberOf(value, &n);
  std::int64_t integer = 0;
  switch (column.type) {
    case jet::ColumnType::kBoolean:
      if (value.vt == VT_BSTR) {
        std::string word = value.bstrVal();
        for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (word == "true" || word == "yes" || word == "on") {
          *out = true;
          return true;
        }
        if (word == "false" || word == "no" || word == "off") {
          *out = false;
          return true;
        }
      }
      if (!numeric) return refuse("is not a truth value");
      *out = n.real != 0.0;
      return true;
    case jet::ColumnType::kByte:
    case jet::ColumnType::kInteger:
    case jet::ColumnType::kLong: {
      const std::int64_t low = column.type == jet::ColumnType::kByte      ? 0
                               : column.type == jet::ColumnType::kInteger ? INT16_MIN
                                                                          : INT32_MIN;
      const std::int64_t high = column.type == jet::ColumnType::kByte      ? 255
                                : column.type == jet::ColumnType::kInteger ? INT16_MAX
                                                                           : INT32_MAX;
      if (!numeric) return refuse("is not a number");
      if (!RoundInto(n, low, high, &integer)) return refuse("is out of the field's range");
      *out = integer;
      return true;
    }
    case jet::ColumnType::kCurrency: {
      if (value.vt == VT_CY) {
        *out = value.cyVal();
        return true;
      }
      if (!numeric) return refuse("is not a number");
      Number scaled;
      scaled.integral = n.integral && n.integer > INT64_MIN / 10000 && n.integer < INT64_MAX / 10000;
      scaled.integer = scaled.integral ? n.integer * 10000 : 0;
      scaled.real = n.real * 10000.0;
      if (!RoundInto(scaled, -922337203685477LL * 10000, 922337203685477LL * 10000, &integer))
        return refuse("is out of the field's range");
      *out = integer;
      return true;
    }
    case jet::ColumnType::kSingle:
      // An infinity or a NaN is kept as it is (a Single or Double field holds its bits), so that a
      // number the engine holds reads back unchanged.
      if ((value.vt == VT_R4 || value.vt == VT_R8) && !numeric) {
        const double real = value.vt == VT_R4 ? static_cast<double>(value.fltVal()) : value.dblVal();
        if (!std::isfinite(real)) {
          *out = static_cast<double>(static_cast<float>(real));
          return true;
        }
      }
      if (!numeric) return refuse("is not a number");
      if (std::fabs(n.real) > std::numeric_limits<float>::max()) return refuse("is out of the field's range");
      *out = static_cast<double>(static_cast<float>(n.real));
      return true;
    case jet::ColumnType::kDouble:
    case jet::ColumnType::kDateTime:
      if (column.type == jet::ColumnType::kDouble && (value.vt == VT_R4 || value.vt == VT_R8)) {
        const double real = value.vt == VT_R4 ? static_cast<double>(value.fltVal()) : value.dblVal();
        if (!std::isfinite(real)) {
          *out = real;
          return true;
        }
      }
      if (!numeric) return refuse("is not a number");
      *out = n.real;
      return true;
    case jet::ColumnType::kText:
    case jet::ColumnType::kMemo:
      switch (value.vt) {
        case VT_BSTR: *out = win::Windows1252ToUtf8(value.bstrVal()); return true;
        case VT_I2:
        case VT_I4:
        case VT_UI1: *out = std::to_string(n.integer); return true;
        case VT_R4: *out = FormatReal(n.real, 7); return true;
        case VT_R8:
        case VT_CY:
        case VT_DECIMAL: *out = FormatReal(n.real, 15); return true;
        case VT_BOOL: *out = std::string(value.boolVal() ? "True" : "False"); return true;
        default: return refuse("is not a text");
      }
    case jet::ColumnType::kBinary:
    case jet::ColumnType::kOle:
      if (value.vt != (VT_ARRAY | VT_UI1)) return refuse("is not binary data");
      *out = value.parray();
      return true;
    case jet::ColumnType::kGuid:
    case jet::ColumnType::kNumeric:
      break;
  }
  return refuse("cannot be stored in a field of this type");
}

int Compare(const jet::Value& a, const jet::Value& b) {
  const bool aNull = std::holds_alternative<std::monostate>(a);
  const bool bNull = std::holds_alternative<std::monostate>(b);
  if (aNull || bNull) return static_cast<int>(bNull) - static_cast<int>(aNull);
  auto number = [](const jet::Value& v, double* out) {
    if (const auto* i = std::get_if<std::int64_t>(&v)) *out = static_cast<double>(*i);
    else if (const auto* d = std::get_if<double>(&v)) *out = *d;
    else if (const auto* t = std::get_if<bool>(&v)) *out = *t ? -1.0 : 0.0;  // a Yes counts -1
    else return false;
    return true;
  };
  double x = 0;
  double y = 0;
  if (number(a, &x) && number(b, &y)) return x < y ? -1 : (x > y ? 1 : 0);
  const auto* s = std::get_if<std::string>(&a);
  const auto* t = std::get_if<std::string>(&b);
  if (s && t) {
    const std::u32string fs = sql::FoldCase(*s);
    const std::u32string ft = sql::FoldCase(*t);
    return fs < ft ? -1 : (fs > ft ? 1 : 0);
  }
  const auto* p = std::get_if<std::vector<std::uint8_t>>(&a);
  const auto* q = std::get_if<std::vector<std::uint8_t>>(&b);
  if (p && q) return *p < *q ? -1 : (*p > *q ? 1 : 0);
  return static_cast<int>(a.index()) - static_cast<int>(b.index());
}

void AppendKey(const jet::Value& value, std::string* key) {
  // Each part goes in with its length first, so that no two lists of parts run together into the
  // same key.
  auto append = [key](char kind, std::string_view part) {
    key->append(std::to_string(part.size() + 1)).append(1, ':').append(1, kind).append(part);
  };
  if (const auto* i = std::get_if<std::int64_t>(&value)) {
    append('i', std::to_string(*i));
  } else if (const auto* d = std::get_if<double>(&value)) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", *d == 0.0 ? 0.0 : *d);  // one zero for +0 and -0
    append('d', text);
  } else if (const auto* t = std::get_if<bool>(&value)) {
    append('b', *t ? "1" : "0");
  } else if (const auto* s = std::get_if<std::string>(&value)) {
    const std::u32string folded = sql::FoldCase(*s);
    append('s', std::string_view(reinterpret_cast<const char*>(folded.data()), folded.size() * sizeof(char32_t)));
  } else if (const auto* b = std::get_if<std::vector<std::uint8_t>>(&value)) {
    append('x', std::string_view(reinterpret_cast<const char*>(b->data()), b->size()));
  } else {
    append('n', "");
  }
}

}  // namespace ado::values
