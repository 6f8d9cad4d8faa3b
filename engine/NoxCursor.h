// Walking an open result set (the NOX_RESULTSET NoxSelect hands out) and reading the record under its
// cursor: typed values, numbers converted by the field's type, display texts, and the delete of
// the current record. Positions are indexes into the result set's record list, 0 first.
//
// Ownership: a value from NoxGetValue is the caller's, its text or large-value descriptor
// included (free it with NoxFreeValueText). A text from NoxGetValueText belongs to the result set
// and stays valid until the next text request, cursor move, record read, delete or free.
// Failures: a NOX_ERR (1100 for a missing result set or one without handle); messages go to the
// handle's error text. Fields are decoded only within the record copy's real size.
#pragma once

#include <cstdint>

#include "engine/NoxTypes.h"

struct NOX_RESULTSET;
struct NOX_TBLDESC;
struct NOX_VALUE;

// The working descriptor of the result set's table (its fields); null for a missing result set.
// It belongs to the result set.
const NOX_TBLDESC* NoxGetResultDesc(const NOX_RESULTSET* resultSet);
[[nodiscard]] NOX_ERR NoxGetRcdCount(const NOX_RESULTSET* resultSet, std::uint16_t* count);
[[nodiscard]] NOX_ERR NoxGetCursorPos(const NOX_RESULTSET* resultSet, std::uint16_t* position);
// Row id of the record under the cursor; 0 (and success) for an empty result set.
[[nodiscard]] NOX_ERR NoxGetCurrRcdIndex(const NOX_RESULTSET* resultSet, std::uint16_t* rowID);
// Stored size of the record under the cursor; 1340 when the storage layer cannot tell.
[[nodiscard]] NOX_ERR NoxGetCurrRcdSize(NOX_RESULTSET* resultSet, std::uint16_t* size);

// The typed value of field `fldOrder` of the current record. 1100 for an empty result set, 3510
// for a field order past the table's fields.
[[nodiscard]] NOX_ERR NoxGetValue(NOX_RESULTSET* resultSet, std::uint16_t fldOrder, NOX_VALUE* value);
// The value converted by the field's type; a null gives 0 and success, a type without that
// conversion 3430. Reals are cut toward zero; what lies beyond the target's range gives its
// nearest limit.
[[nodiscard]] NOX_ERR NoxGetLongValue(NOX_RESULTSET* resultSet, std::uint16_t fldOrder, std::int32_t* out);
[[nodiscard]] NOX_ERR NoxGetULongValue(NOX_RESULTSET* resultSet, std::uint16_t fldOrder, std::uint32_t* out);
[[nodiscard]] NOX_ERR NoxGetDoubleValue(NOX_RESULTSET* resultSet, std::uint16_t fldOrder, double* out);
// Currency fields only, in units of 1/10000.
[[nodiscard]] NOX_ERR NoxGetCurrencyValue(NOX_RESULTSET* resultSet, std::uint16_t fldOrder, std::int64_t* out);
// The display text of the field ("NULL" for a null, "False" for a null boolean); null on failure.
const char* NoxGetValueText(NOX_RESULTSET* resultSet, std::uint16_t fldOrder);

// Moves the cursor by `offset`; 3500, with the cursor on the first or last record, when the move
// would pass either end.
[[nodiscard]] NOX_ERR NoxMoveCursor(NOX_RESULTSET* resultSet, std::int16_t offset);
// Moves the cursor to `position` (negative: the last record); 3500 past the end.
[[nodiscard]] NOX_ERR NoxMoveCursorTo(NOX_RESULTSET* resultSet, std::int16_t position);
// Index of the current record in the table's record-id list; 1110 when it is not there.
[[nodiscard]] NOX_ERR NoxCursorGetPositionOfTable(NOX_RESULTSET* resultSet, std::int16_t* position);
