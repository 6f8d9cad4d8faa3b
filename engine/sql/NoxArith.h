// The arithmetic operators of expressions (+ - * / %) applied to typed values when a where
// clause or a calculate or condition field is evaluated against a record.
//
// The operations never fail: an operand that is not a number (dates, times, texts, large values,
// booleans) counts as 0, a zero divisor gives 0, and overflow wraps around. Every result is a
// fresh value that owns nothing: not null, length 0, of type currency (48), double (54) or
// int32 (30). Operands are only read; their null flags are not looked at.
//
// Conversions of a double to a whole number truncate toward zero and are defined for every
// double: not-a-number gives 0, values beyond the target range saturate at its ends.
#pragma once

#include <cstdint>

#include "engine/NoxValue.h"

NOX_VALUE ValueAdd(const NOX_VALUE& left, const NOX_VALUE& right);
NOX_VALUE ValueSub(const NOX_VALUE& left, const NOX_VALUE& right);
NOX_VALUE ValueMul(const NOX_VALUE& left, const NOX_VALUE& right);
NOX_VALUE ValueDiv(const NOX_VALUE& left, const NOX_VALUE& right);
NOX_VALUE ValueMod(const NOX_VALUE& left, const NOX_VALUE& right);

// --- Reading operands (shared with the built-in functions) -----------------------------------

// True for int16, uint16, int32 and uint32.
bool IsIntegerType(NOX_TYPE type);
// True for float and double.
bool IsRealType(NOX_TYPE type);

// An int16 (signed), uint16, int32 (signed), uint32, float or double value as a double; false
// (and 0.0) for every other type, currency included.
bool ReadNumberAsDouble(const NOX_VALUE& value, double* out);
// An int16 (signed), uint16, int32 or uint32 (its 32 bits as they are) value as a 32-bit number;
// false (and 0) for every other type.
bool ReadIntegerAsInt32(const NOX_VALUE& value, std::int32_t* out);

// Truncation toward zero; NaN gives 0, out-of-range values saturate.
std::int32_t TruncToInt32(double x);
std::int64_t TruncToInt64(double x);
