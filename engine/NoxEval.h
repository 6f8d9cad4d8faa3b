// Evaluation of a parsed where clause (engine/sql/NoxWhere.h) against stored records, and the
// recomputation of calculate and condition fields, whose stored value is the result of their
// expression over the other fields of the same record.
//
// The evaluator shares its operators with the parse-time folding (NoxApplyOperator), so a clause
// answers the same whether a part of it was folded or not; only and / or, which stop at a left
// operand that decides, and the plain operand (10) are its own. Truth results are int16 0 or 1.
// Walks over operations are bounded by the clause's own operation count, so a damaged clause ends
// in a false answer, never in unbounded recursion or a read outside its arrays.
//
// Ownership: result values hand back nothing to free unless a function says so. Field values read
// for an evaluation are freed by it. NoxGetRcdValues leaves its values in the descriptor's value
// blocks, which the descriptor owns.
// Failures: the evaluator reports none (missing or incomparable values make comparisons false).
// RecalcFldValue answers a code for its own callers; an expression longer than 255 characters is
// refused with NOX_ERR_CONDITION_SYNTAX and a message, and nothing is stored.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/Nox.h"
#include "engine/NoxRawRecords.h"
#include "engine/NoxRecord.h"
#include "engine/NoxSchema.h"
#include "engine/NoxValue.h"
#include "engine/sql/NoxWhere.h"

// Longest calculate or condition expression the engine evaluates.
inline constexpr std::size_t NOX_MAX_EXPRESSION = 255;

// Evaluates operation `opNumber` of a clause over field values `slots` (one per entry of the
// clause's field array) and the clause's constants. The result may point at the text of a slot
// or a constant: it is valid while they are.
NOX_VALUE EvalWhereOp(NOX_DB* db, const NOX_VALUE* slots, const NOX_WHERE* where, int opNumber);

// 1 when operation `opNumber` of `where` is true for the stored record `rowID`, else 0; a null
// clause is true. Fields are read from the record (computed fields as last stored) only when the
// evaluation reaches them, into `slots` when given (room for one value per entry of the clause's
// field array), and freed before the answer.
int EvalWhereOnRcd(NOX_DB* db, std::uint16_t rowID, NOX_TBLDESC* table, const NOX_WHERE* where, NOX_VALUE* slots,
                   int opNumber);

// EvalWhereOnRcd for many records of one table, as a scan asks it: each record is read from
// storage whole, once, the first time the evaluation needs one of its fields, and the buffers are
// kept from row to row. Nothing of a row outlives its answer, so no write is ever missed. The
// handle, descriptor, clause and slots stay the caller's and must outlive the scan.
class NoxWhereScan {
 public:
  // `slots` as EvalWhereOnRcd takes them (null: the scan keeps its own).
  NoxWhereScan(NOX_DB* db, NOX_TBLDESC* table, const NOX_WHERE* where, NOX_VALUE* slots);
  ~NoxWhereScan();
  NoxWhereScan(const NoxWhereScan&) = delete;
  NoxWhereScan& operator=(const NoxWhereScan&) = delete;

  // EvalWhereOnRcd(db, rowID, table, where, slots, opNumber).
  int Test(std::uint16_t rowID, int opNumber);

  // The evaluator's reader: starts a row (freeing the values read for the last one), and answers
  // the clause's field slot `index` (below its field count) for it, read at most once a row.
  void Start(std::uint16_t rowID);
  NOX_VALUE Get(std::uint8_t index);

 private:
  void Release();

  NOX_DB* db_;
  NOX_TBLDESC* table_;
  const NOX_WHERE* where_;
  NOX_VALUE* slots_;
  std::uint16_t rowID_ = 0;
  bool loaded_ = false;
  NoxRcdImage image_;
  std::vector<NOX_VALUE> local_;
  std::vector<bool> read_;
};

// Result of operation 0 over the values held in the descriptor's value blocks (a field without a
// block counts as null). A text result owns a copy of its text: free it with NoxFreeValueText.
NOX_VALUE EvalExprOnDesc(NOX_DB* db, const NOX_TBLDESC* table, const NOX_WHERE* where);

// Recomputes calculate or condition field `field` of record `rowID` (every listed record when
// `rowID` is 0) and stores the result converted to the field's type. 0 also when the expression
// does not parse (the records stay unchanged) or a record cannot be taken (it is passed over);
// 1100 for missing arguments or a field that is not computed; 4000 with "Function:RecalcFldValue,
// Expression is longer than 255 chars!" for a longer expression; the field writer's code when a
// record cannot be written.
[[nodiscard]] NOX_ERR RecalcFldValue(NOX_DB* db, NOX_TBLDESC* table, int field, std::uint16_t rowID);
