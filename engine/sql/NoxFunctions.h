// The built-in functions that expressions may call by name (len(Name) > 3, dateadd(Start, 7)):
// a table of 32 slots that belongs to one engine environment, the lookups the where-clause
// parser and the constant folding use, and the twelve bodies the table is filled with.
//
// Ownership: InitFunctionTable allocates the table into the environment's pointer; the
// environment frees it with FreeFunctionTable when it ends. A body writes its result into the
// caller's value. abs, lcase and ucase copy their argument whole, so for a text argument the
// result points at the argument's text (lcase and ucase change that text in place): the result
// borrows it, the argument stays its only owner, and the result must never be freed or outlive
// the argument.
// Failures: registration answers 1240 without a table, 4300 for a name already used (any case),
// 2170 when every slot is used, 1100 for a missing name or one longer than 11 characters; the
// lookups answer 0xFFFF (or no body) for an id outside 1 to 32 or a free slot; the bodies
// answer 1100 for a missing argument they take or a missing result, and the date functions also
// for arguments that are not dates, and then write nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/NoxTypes.h"
#include "engine/NoxValue.h"

class CNoxEnvironment;

// A built-in function: (environment, first argument, second argument, result) -> result code.
// An argument the function does not take may be null.
using NOX_FUNCBODY = NOX_ERR (*)(CNoxEnvironment* env, const NOX_VALUE* arg1, const NOX_VALUE* arg2,
                                 NOX_VALUE* result);

inline constexpr std::uint16_t NOX_FUNCTION_SLOTS = 32;
inline constexpr std::size_t NOX_FUNCTION_NAME_SIZE = 12;  // 11 characters and the terminator
inline constexpr std::uint16_t NOX_FUNCTION_NONE = 0xFFFF;  // a lookup that found no function

// One slot of the table; a zeroed slot is free.
struct NOX_FUNCENTRY {
  std::uint16_t id;          // slot number + 1 (1 to 32); 0 marks a free slot
  std::uint16_t paramCount;  // 0 to 2
  char name[NOX_FUNCTION_NAME_SIZE];
  NOX_FUNCBODY body;
};

// The ids of the built-in functions, in the order InitFunctionTable registers them.
enum : std::uint16_t {
  NOX_FUNC_ABS = 1,
  NOX_FUNC_SIN,
  NOX_FUNC_COS,
  NOX_FUNC_POW,
  NOX_FUNC_SQRT,
  NOX_FUNC_LEN,
  NOX_FUNC_LCASE,
  NOX_FUNC_UCASE,
  NOX_FUNC_NOW,
  NOX_FUNC_DATEADD,
  NOX_FUNC_DATESUB,
  NOX_FUNC_DATESPAN,
};

// When *table is null, creates a zeroed table of 32 slots into it and registers the twelve
// built-in functions; a table already there is left alone. Answers 0 (also when no memory is
// left, *table then stays null); 1100 when `table` itself is null.
NOX_ERR InitFunctionTable(NOX_FUNCENTRY** table);

// Puts the function into the first free slot; its id is the slot number + 1.
NOX_ERR RegisterFunction(NOX_FUNCENTRY* table, const char* name, NOX_FUNCBODY body,
                         std::uint16_t paramCount);

// The body of function `id`; null for id 0, an id above 32, a free slot or no table.
NOX_FUNCBODY GetFunctionBody(const NOX_FUNCENTRY* table, std::uint16_t id);

// The id of the first slot whose name equals `name` without regard to case; 0 when none does
// (or no name is given); 0xFFFF when there is no table.
std::uint16_t FindFunctionID(const NOX_FUNCENTRY* table, const char* name);

// The parameter count of function `id`; 0xFFFF for id 0, an id above 32, a free slot or no table.
std::uint16_t GetFunctionParamCount(const NOX_FUNCENTRY* table, std::uint16_t id);

// Copies the name of function `id` into `buffer` (NOX_FUNCTION_NAME_SIZE bytes) and answers 0;
// 0xFFFF for id 0, an id above 32, a free slot, no table or no buffer.
std::uint16_t GetFunctionName(const NOX_FUNCENTRY* table, std::uint16_t id, char* buffer);

// Releases a table made by InitFunctionTable. Accepts null.
void FreeFunctionTable(NOX_FUNCENTRY* table);

// --- The bodies ----------------------------------------------------------------------------
// Numbers are read from int16 (signed), uint16, int32 (signed), uint32, float and double; any
// other type counts as 0 unless a body says otherwise.

// The argument, negated when it is a negative int16, int32, float or double.
NOX_ERR NoxFuncAbs(CNoxEnvironment* env, const NOX_VALUE* arg1, const NOX_VALUE* arg2, NOX_VALUE* result);
// Double sine, cosine (radians) and square root of the argument.
NOX_ERR NoxFuncSin(CNoxEnvironment* env, const NOX_VALUE* arg1, const NOX_VALUE* arg2, NOX_VALUE* result);
NOX_ERR NoxFuncCos(CNoxEnvironment* env, const NOX_VALUE* arg1, const NOX_VALUE* arg2, NOX_VALUE* result);
NOX_ERR NoxFuncSqrt(CNoxEnvironment* env, const NOX_VALUE* arg1, const NOX_VALUE* arg2, NOX_VALUE* result);
// Double first ^ second; a second argument that is no number takes the first one's value.
NOX_ERR NoxFuncPow(CNoxEnvironment* env, const NOX_VALUE* arg1, const NOX_VALUE* arg2, NOX_VALUE* result);
// int16 number of characters of a char, list or varchar text; 0 for anything else.
NOX_ERR NoxFuncLen(CNoxEnvironment* env, const NOX_VALUE* arg1, const NOX_VALUE* arg2, NOX_VALUE* result);
// The argument, its char, list or varchar text turned to lower / upper case in place (shared).
NOX_ERR NoxFuncLCase(CNoxEnvironment* env, const NOX_VALUE* arg1, const NOX_VALUE* arg2, NOX_VALUE* result);
NOX_ERR NoxFuncUCase(CNoxEnvironment* env, const NOX_VALUE* arg1, const NOX_VALUE* arg2, NOX_VALUE* result);
// The current local date and time as a datetime value; reads no argument.
NOX_ERR NoxFuncNow(CNoxEnvironment* env, const NOX_VALUE* arg1, const NOX_VALUE* arg2, NOX_VALUE* result);
// The date or datetime arg1 moved by arg2 whole days (reals truncated toward zero, other types
// 0) forward / backward on the calendar; a datetime keeps its time.
NOX_ERR NoxFuncDateAdd(CNoxEnvironment* env, const NOX_VALUE* arg1, const NOX_VALUE* arg2, NOX_VALUE* result);
NOX_ERR NoxFuncDateSub(CNoxEnvironment* env, const NOX_VALUE* arg1, const NOX_VALUE* arg2, NOX_VALUE* result);
// int32 calendar days from the date of arg2 to the date of arg1 (dates or datetimes).
NOX_ERR NoxFuncDateSpan(CNoxEnvironment* env, const NOX_VALUE* arg1, const NOX_VALUE* arg2, NOX_VALUE* result);
