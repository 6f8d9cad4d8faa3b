/*
 * Computes + - * / and % on two typed values and reads operands as plain numbers. Addition,
 * subtraction and multiplication share one routine that chooses the domain in a fixed order:
 * currency when either side is currency, then double when either side is real, else 32-bit
 * integer. Division and remainder have routes of their own, because there the type of the divisor
 * counts differently from that of the dividend. No state is kept between calls.
 */
#include "engine/sql/NoxArith.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Starting from NOX_VALUE v{} clears the null flag and the length, so this maker and the two below
// set only the type and the payload member that belongs to it.
NOX_VALUE MakeInt32(std::int32_t n) {
  NOX_VALUE v{};
  v.type = NOX_INT32;
  v.v.i32 = n;
  return v;
}

NOX_VALUE MakeDouble(double x) {
  NOX_VALUE v{};
  v.type = NOX_DOUBLE;
  v.v.f64 = x;
  return v;
}

NOX_VALUE MakeCurrency(std::int64_t units) {
  NOX_VALUE v{};
  v.type = NOX_CURRENCY;
  v.v.currency = units;
  return v;
}

// 32-bit and 64-bit wrap-around is done on the unsigned types, where it is defined.
std::int32_t Wrap32(std::uint32_t bits) { return static_cast<std::int32_t>(bits); }
std::int64_t Wrap64(std::uint64_t bits) { return static_cast<std::int64_t>(bits); }

// Currency operands also count as numbers here, at their value in whole units.
double OperandAsDouble(const NOX_VALUE& value) {
  // 15000 units read as 1.5.
  if (value.type == NOX_CURRENCY) return static_cast<double>(value.v.currency) / 10000.0;
  double x = 0.0;
  // The answer can be ignored, because a failed read has already stored 0.0.
  ReadNumberAsDouble(value, &x);
  return x;
}

// A real operand gives 0 here, so callers test for reals first and come here only when none is
// involved.
std::int32_t OperandAsInt32(const NOX_VALUE& value) {
  std::int32_t n = 0;
  ReadIntegerAsInt32(value, &n);
  return n;
}

// The currency payload in units of 1/10000 that the other operand of + or - contributes. Two
// currency operands meet payload to payload: the way through a double could lose a unit.
std::int64_t CurrencyUnits(const NOX_VALUE& value) {
  if (value.type == NOX_CURRENCY) return value.v.currency;
  // 2.5 contributes 25000 units; anything below one unit is cut off.
  return TruncToInt64(OperandAsDouble(value) * 10000.0);
}

// The whole-number factor or divisor a currency value is multiplied or divided by; a second
// currency operand is no number here.
std::int64_t CurrencyFactor(const NOX_VALUE& value) {
  // The factor loses its fraction: 15000 units times 2.9 are 15000 times 2, so 30000. Currency
  // times currency gives 0, because ReadNumberAsDouble doesn't accept currency.
  double x = 0.0;
  ReadNumberAsDouble(value, &x);
  return TruncToInt64(x);
}

bool EitherReal(const NOX_VALUE& left, const NOX_VALUE& right) {
  return IsRealType(left.type) || IsRealType(right.type);
}

// The result of a division whose divisor is not read: the dividend as a double when it is a
// real, else as a 32-bit integer.
NOX_VALUE DividendAlone(const NOX_VALUE& dividend) {
  if (IsRealType(dividend.type)) return MakeDouble(OperandAsDouble(dividend));
  return MakeInt32(OperandAsInt32(dividend));
}

enum class Op { kAdd, kSub, kMul };

// The currency test must come before the one for reals, or a currency and a double would give a
// double. When both sides are currency, the left one is taken as money and the right one as the
// other operand.
NOX_VALUE Apply(Op op, const NOX_VALUE& left, const NOX_VALUE& right) {
  const bool leftCurrency = left.type == NOX_CURRENCY;
  if (leftCurrency || right.type == NOX_CURRENCY) {
    const NOX_VALUE& money = leftCurrency ? left : right;
    const NOX_VALUE& other = leftCurrency ? right : left;
    const auto units = static_cast<std::uint64_t>(money.v.currency);
    switch (op) {
      case Op::kAdd: return MakeCurrency(Wrap64(units + static_cast<std::uint64_t>(CurrencyUnits(other))));
      case Op::kSub: {
        const auto otherUnits = static_cast<std::uint64_t>(CurrencyUnits(other));
        // Subtraction depends on the side the currency stood on: 3 minus 15000 units is 30000 -
        // 15000, so 15000 units.
        return MakeCurrency(Wrap64(leftCurrency ? units - otherUnits : otherUnits - units));
      }
      case Op::kMul: return MakeCurrency(Wrap64(units * static_cast<std::uint64_t>(CurrencyFactor(other))));
    }
  }
  if (EitherReal(left, right)) {
    const double x = OperandAsDouble(left);
    const double y = OperandAsDouble(right);
    switch (op) {
      case Op::kAdd: return MakeDouble(x + y);
      case Op::kSub: return MakeDouble(x - y);
      case Op::kMul: return MakeDouble(x * y);
    }
  }
  // Signed and unsigned operands share this path because addition, subtraction and multiplication
  // give the same low 32 bits for both. The result is int32 in any case: 2147483647 + 1 gives
  // -2147483648.
  const auto a = static_cast<std::uint32_t>(OperandAsInt32(left));
  const auto b = static_cast<std::uint32_t>(OperandAsInt32(right));
  switch (op) {
    case Op::kAdd: return MakeInt32(Wrap32(a + b));
    case Op::kSub: return MakeInt32(Wrap32(a - b));
    case Op::kMul: return MakeInt32(Wrap32(a * b));
  }
  // The switch above returns for each Op, so this only gives the function a result on its last
  // path.
  return MakeInt32(0);
}

// Signed truncating division and remainder that wrap instead of trapping on MIN / -1.
template <typename T>
T DivideWrapping(T a, T b) {
  // The divisor must not be 0; callers test that first. The smallest value has no positive
  // counterpart in T, so dividing it by -1 gives it back unchanged.
  if (b == -1) return a == std::numeric_limits<T>::min() ? a : -a;
  return a / b;
}
template <typename T>
T RemainderWrapping(T a, T b) {
  // Every remainder by -1 is 0, and answering so directly avoids the overflow that the smallest
  // value would cause.
  return b == -1 ? 0 : a % b;
}

}  // namespace

bool IsIntegerType(NOX_TYPE type) {
  return type == NOX_INT16 || type == NOX_UINT16 || type == NOX_INT32 || type == NOX_UINT32;
}

bool IsRealType(NOX_TYPE type) { return type == NOX_FLOAT || type == NOX_DOUBLE; }

bool ReadNumberAsDouble(const NOX_VALUE& value, double* out) {
  std::int32_t n = 0;
  // This has to be tested before ReadIntegerAsInt32, which also accepts uint32 but hands over its
  // bits as signed: 4294967295 would come out as -1.
  if (value.type == NOX_UINT32) {
    *out = value.v.u32;
  } else if (ReadIntegerAsInt32(value, &n)) {
    *out = n;
  } else if (value.type == NOX_FLOAT) {
    *out = value.v.f32;
  } else if (value.type == NOX_DOUBLE) {
    *out = value.v.f64;
  } else {
    *out = 0.0;
    return false;
  }
  return true;
}

bool ReadIntegerAsInt32(const NOX_VALUE& value, std::int32_t* out) {
  switch (value.type) {
    case NOX_INT16: *out = value.v.i16; return true;
    case NOX_UINT16: *out = value.v.u16; return true;
    case NOX_INT32:
    case NOX_UINT32: *out = value.v.i32; return true;
    default: *out = 0; return false;
  }
}

std::int32_t TruncToInt32(double x) {
  if (std::isnan(x)) return 0;
  // The range is tested before the cast, since converting a double outside the target range is
  // undefined in C++.
  if (x <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  if (x >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(x);
}

std::int64_t TruncToInt64(double x) {
  if (std::isnan(x)) return 0;
  // 2^63 is exact as a double; every double below it converts.
  constexpr double kLimit = 9223372036854775808.0;
  if (x <= -kLimit) return std::numeric_limits<std::int64_t>::min();
  if (x >= kLimit) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(x);
}

NOX_VALUE ValueAdd(const NOX_VALUE& left, const NOX_VALUE& right) { return Apply(Op::kAdd, left, right); }
NOX_VALUE ValueSub(const NOX_VALUE& left, const NOX_VALUE& right) { return Apply(Op::kSub, left, right); }
NOX_VALUE ValueMul(const NOX_VALUE& left, const NOX_VALUE& right) { return Apply(Op::kMul, left, right); }

NOX_VALUE ValueDiv(const NOX_VALUE& left, const NOX_VALUE& right) {
  if (left.type == NOX_CURRENCY) {
    const std::int64_t divisor = CurrencyFactor(right);
    // The divisor is cut to a whole number before the zero test, so dividing by 0.5 counts as
    // dividing by 0 and gives 0. Dividing 30000 units by 2.9 divides by 2 and gives 15000.
    return MakeCurrency(divisor == 0 ? 0 : DivideWrapping(left.v.currency, divisor));
  }
  // A currency divisor is not read, nor is one that is no number, on the line after next: 7
  // divided by either gives 7.
  if (right.type == NOX_CURRENCY) return DividendAlone(left);

  const bool rightInteger = IsIntegerType(right.type);
  if (!rightInteger && !IsRealType(right.type)) return DividendAlone(left);

  if (EitherReal(left, right)) {
    const double dividend = OperandAsDouble(left);
    const double divisor = OperandAsDouble(right);
    if (rightInteger && divisor == 0.0) return MakeDouble(0.0);
    return MakeDouble(dividend / divisor);
  }
  const std::int32_t dividend = OperandAsInt32(left);
  const std::int32_t divisor = OperandAsInt32(right);
  if (divisor == 0) return MakeInt32(0);
  // With a uint32 divisor both sides are divided as unsigned, as a divisor above 2147483647 would
  // look negative otherwise. An int32 dividend of -6 then counts as 4294967290, and divided by 2
  // it gives 2147483645.
  if (right.type == NOX_UINT32) {
    return MakeInt32(Wrap32(static_cast<std::uint32_t>(dividend) / static_cast<std::uint32_t>(divisor)));
  }
  return MakeInt32(DivideWrapping(dividend, divisor));
}

NOX_VALUE ValueMod(const NOX_VALUE& left, const NOX_VALUE& right) {
  std::int32_t dividend = 0;
  // A real dividend is cut to a whole number first, so 7.9 % 3 is 7 % 3, which is 1. A dividend
  // that is neither integer nor real stays 0.
  if (!ReadIntegerAsInt32(left, &dividend) && IsRealType(left.type)) dividend = TruncToInt32(OperandAsDouble(left));

  std::int32_t divisor = 0;
  if (IsRealType(right.type)) {
    divisor = TruncToInt32(OperandAsDouble(right));
  } else if (!ReadIntegerAsInt32(right, &divisor)) {
    // Here too, a divisor that is not a number leaves the dividend as the result.
    return MakeInt32(dividend);
  }
  if (divisor == 0) return MakeInt32(0);
  if (right.type == NOX_UINT32) {
    return MakeInt32(Wrap32(static_cast<std::uint32_t>(dividend) % static_cast<std::uint32_t>(divisor)));
  }
  // The remainder takes the sign of the dividend: -7 % 3 is -1.
  return MakeInt32(RemainderWrapping(dividend, divisor));
}
