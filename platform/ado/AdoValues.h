// Values between the ADO variants of the caller and the file model's values, and what the objects
// report of a column's type. Internal to platform/ado (and its tests).
#pragma once

#include <string>

#include "platform/ado/Ado.h"
#include "platform/ado/jet/JetModel.h"

namespace ado::values {

// The model's value of `column` as the variant a field hands out (text in Windows-1252). False with
// a sentence in *error when the model holds a value of another kind than the column's type.
[[nodiscard]] bool ToVariant(const jet::Column& column, const jet::Value& value, Variant* out, std::string* error);

// The variant converted to the column's type; VT_EMPTY and VT_NULL give null. False with a
// sentence in *error when it does not convert (another kind, a number out of range, a text that
// is no number).
[[nodiscard]] bool FromVariant(const jet::Column& column, const Variant& value, jet::Value* out, std::string* error);

// The type and size the catalogue reports, and the field's.
DataTypeEnum AdoType(jet::ColumnType type);
long CatalogSize(const jet::Column& column);
long FieldSize(const jet::Column& column);
bool IsFixedSize(jet::ColumnType type);
bool IsLong(jet::ColumnType type);

// Characters of a UTF-8 text as the file counts them (UTF-16 units).
std::size_t TextLength(const std::string& utf8);

// Orders two values of one column as the file's indexes do: null first, numbers by value, text
// without letter case, bytes by byte. Negative, 0 or positive.
int Compare(const jet::Value& a, const jet::Value& b);

// Appends a form of the value to *key such that two values give the same form exactly when the
// file's unique index takes them as equal.
void AppendKey(const jet::Value& value, std::string* key);

}  // namespace ado::values
