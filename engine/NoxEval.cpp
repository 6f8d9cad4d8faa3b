#include "engine/NoxEval.h"

#include <cstring>
#include <memory>
#include <vector>

#include "engine/NoxCompare.h"
#include "engine/NoxRecord.h"
#include "engine/NoxTableLists.h"
#include "engine/storage/ZpoContext.h"

NoxWhereScan::NoxWhereScan(NOX_DB* db, NOX_TBLDESC* table, const NOX_WHERE* where, NOX_VALUE* slots)
    : db_(db), table_(table), where_(where), slots_(slots) {
  const std::size_t count = where_ ? where_->fieldCount : 0;
  if (!slots_) {
    local_.assign(count, NOX_VALUE{});
    slots_ = local_.data();
  }
  read_.assign(count, false);
}

NoxWhereScan::~NoxWhereScan() { Release(); }

void NoxWhereScan::Start(std::uint16_t rowID) {
  Release();
  rowID_ = rowID;
  loaded_ = false;
}

NOX_VALUE NoxWhereScan::Get(std::uint8_t index) {
  if (!where_->fields) {
    NOX_VALUE none{};
    none.isNull = 1;
    return none;
  }
  if (!read_[index]) {
    if (!loaded_) {
      image_.Load(db_, rowID_);
      loaded_ = true;
    }
    image_.GetFldValue(table_, where_->fields[index], &slots_[index]);
    read_[index] = true;
  }
  return slots_[index];
}

void NoxWhereScan::Release() {
  for (std::size_t i = 0; i < read_.size(); ++i) {
    if (!read_[i]) continue;
    NoxFreeValueText(&slots_[i]);
    read_[i] = false;
  }
}

namespace {

// Where the field values of one evaluation come from: fixed slots the caller filled, or the
// fields of a stored record, read the first time an operand needs them.
class EvalScope {
 public:
  EvalScope(NOX_DB* db, const NOX_WHERE* where) : db_(db), where_(where) {}
  EvalScope(const EvalScope&) = delete;
  EvalScope& operator=(const EvalScope&) = delete;

  void UseSlots(const NOX_VALUE* slots) { fixed_ = slots; }
  void UseRecord(NoxWhereScan* record) { record_ = record; }

  // Operation `op`; `caller` is the operation that names it (-1 for the start). Only operations
  // after their caller may be named, as the parser numbers them, so every walk ends.
  NOX_VALUE Eval(int op, int caller) {
    if (op <= caller || op >= where_->opCount || !where_->ops) return NoxTruthValue(false);
    const NOX_WHEREOP& o = where_->ops[op];
    NOX_VALUE left{};
    const Taken leftTaken = Operand(o.leftKind, o.leftIndex, op, &left);
    if (leftTaken == Taken::kDamaged) return NoxTruthValue(false);
    const bool hasLeft = leftTaken == Taken::kValue;
    switch (o.code) {
      case 10: return hasLeft ? left : NoxTruthValue(false);
      case NOX_OP_AND:
      case NOX_OP_OR: {
        // The left operand may decide alone; the right one is then never evaluated or read.
        const bool leftTrue = IsValueTrue(hasLeft ? &left : nullptr) != 0;
        if (o.code == NOX_OP_AND && !leftTrue) return NoxTruthValue(false);
        if (o.code == NOX_OP_OR && leftTrue) return NoxTruthValue(true);
        NOX_VALUE right{};
        const Taken rightTaken = Operand(o.rightKind, o.rightIndex, op, &right);
        return NoxTruthValue(rightTaken == Taken::kValue && IsValueTrue(&right) != 0);
      }
      case NOX_OP_NOT:
      case NOX_OP_ISNULL:
      case NOX_OP_ISNOTNULL: return Apply(o, hasLeft ? &left : nullptr, nullptr);
      default: {
        NOX_VALUE right{};
        const Taken rightTaken = Operand(o.rightKind, o.rightIndex, op, &right);
        if (rightTaken == Taken::kDamaged) return NoxTruthValue(false);
        const bool hasRight = rightTaken == Taken::kValue;
        if (o.code == NOX_OP_FUNC) {
          // lcase and ucase change their argument's text in place: give them copies, so that
          // neither the clause's constants nor a field read once are changed.
          if (hasLeft) OwnText(&left);
          if (hasRight) OwnText(&right);
        }
        return Apply(o, hasLeft ? &left : nullptr, hasRight ? &right : nullptr);
      }
    }
  }

 private:
  NOX_VALUE Apply(const NOX_WHEREOP& o, const NOX_VALUE* left, const NOX_VALUE* right) {
    NOX_VALUE result{};
    NoxApplyOperator(db_ ? db_->environment : nullptr, o.code, static_cast<std::uint16_t>(o.functionID), left, right,
                     &result);
    return result;
  }

  // An operand is there, absent (kind 0: one-operand operators, functions of fewer arguments), or
  // damaged: it names what the clause does not hold, and its operation is then false.
  enum class Taken { kValue, kAbsent, kDamaged };
  Taken Operand(std::uint8_t kind, std::uint8_t index, int op, NOX_VALUE* out) {
    *out = NOX_VALUE{};
    switch (kind) {
      case NOX_OPERAND_NONE: return Taken::kAbsent;
      case NOX_OPERAND_OP:
        if (index <= op || index >= where_->opCount) return Taken::kDamaged;
        *out = Eval(index, op);
        return Taken::kValue;
      case NOX_OPERAND_FIELD:
        if (index >= where_->fieldCount) return Taken::kDamaged;
        *out = Field(index);
        return Taken::kValue;
      case NOX_OPERAND_CONST:
        if (index >= where_->constCount || !where_->constants) return Taken::kDamaged;
        *out = where_->constants[index];
        return Taken::kValue;
      default: return Taken::kDamaged;
    }
  }

  NOX_VALUE Field(std::uint8_t index) {
    if (fixed_) return fixed_[index];
    if (record_) return record_->Get(index);
    NOX_VALUE none{};
    none.isNull = 1;
    return none;
  }

  void OwnText(NOX_VALUE* value) {
    if (!IsTextType(value->type) || value->isNull || !value->v.text) return;
    const std::size_t length = std::strlen(value->v.text);
    std::unique_ptr<char[]> copy(new char[length + 1]);
    std::memcpy(copy.get(), value->v.text, length + 1);
    value->v.text = copy.get();
    texts_.push_back(std::move(copy));
  }

  NOX_DB* db_;
  const NOX_WHERE* where_;
  const NOX_VALUE* fixed_ = nullptr;
  NoxWhereScan* record_ = nullptr;
  std::vector<std::unique_ptr<char[]>> texts_;
};

// The value a clause without operations stands for: the parser leaves none when it found the
// condition always true (mode 1) or always false.
NOX_VALUE ConstantClauseValue(const NOX_WHERE* where) { return NoxTruthValue(where->mode == NOX_WHERE_ALL); }

// A copy of `value` that owns its text, so that it outlives the evaluation that made it.
NOX_VALUE Detach(const NOX_VALUE& value) {
  if (!ValueTypeHoldsPointer(value.type)) return value;
  NoxValuePtr copy = NoxCopyValue(value);
  if (!copy) {
    NOX_VALUE none{};
    none.type = value.type;
    none.isNull = 1;
    return none;
  }
  NOX_VALUE out = *copy;
  copy->v.data = nullptr;  // now owned by `out`
  return out;
}

bool IsComputedType(NOX_TYPE type) { return type == NOX_CONDITION || type == NOX_CALCULATE; }

// The expression text a computed field's value block holds; null when it holds none (a block that
// NoxGetRcdValues filled with a read value holds a number).
const char* ExpressionOf(const NOX_FLDDESC& field) {
  const NOX_VALUE* block = field.value.get();
  if (!block || block->isNull || !block->v.text) return nullptr;
  const NOX_TYPE type = block->type;
  return IsComputedType(type) || IsTextType(type) ? block->v.text : nullptr;
}

// Evaluates the parsed expression for stored record `rowID` and writes the result into `field`.
NOX_ERR StoreComputedValue(NOX_DB* db, NOX_TBLDESC* table, int field, const NOX_WHERE* where, NoxWhereScan* fields,
                           std::uint16_t rowID) {
  CZpoContext* zpo = NoxGetContext(db);
  const std::uint16_t record = NoxRowIDToRecord(db, rowID);
  if (!zpo || record == 0) return NOX_OK;
  NOX_VALUE result{};
  {
    EvalScope scope(db, where);
    fields->Start(rowID);
    scope.UseRecord(fields);
    result = where->opCount ? Detach(scope.Eval(0, -1)) : ConstantClauseValue(where);
  }
  const NOX_TYPE type = table->fields[field].Type();
  if (ValueTypeHoldsPointer(result.type)) {
    // A text (or large value) is no number: the field keeps its truth, never the pointer's bits.
    const NOX_VALUE truth = NoxTruthValue(IsValueTrue(&result) != 0);
    NoxFreeValueText(&result);
    result = truth;
  }
  ConvertValueType(&result, type);

  std::uint16_t size = 0;
  std::uint8_t* bytes = nullptr;
  if (zpo->zpoQueryRecord(db->openDatabase, record, &size, &bytes) != ZPO_ERR_NONE) return NOX_ERR_STORAGE;
  std::vector<std::uint8_t> image(bytes, bytes + size);
  const NOX_ERR err = PutRcdFldValue(db, rowID, table, NOX_PUT_CHANGE, image.data(), size, field, &result);
  const ZPO_ERR released = zpo->zpoReleaseRecord(db->openDatabase, record, true);
  if (err != NOX_OK) return err;
  return released == ZPO_ERR_NONE ? NOX_OK : NOX_ERR_STORAGE;
}

}  // namespace

NOX_VALUE EvalWhereOp(NOX_DB* db, const NOX_VALUE* slots, const NOX_WHERE* where, int opNumber) {
  if (!where) return NoxTruthValue(false);
  if (where->opCount == 0) return ConstantClauseValue(where);
  EvalScope scope(db, where);
  scope.UseSlots(slots);  // without slots every field reads as null
  return Detach(scope.Eval(opNumber, -1));
}

int EvalWhereOnRcd(NOX_DB* db, std::uint16_t rowID, NOX_TBLDESC* table, const NOX_WHERE* where, NOX_VALUE* slots,
                   int opNumber) {
  if (!where) return 1;
  if (where->opCount == 0) return where->mode == NOX_WHERE_ALL ? 1 : 0;
  NoxWhereScan fields(db, table, where, slots);
  return fields.Test(rowID, opNumber);
}

int NoxWhereScan::Test(std::uint16_t rowID, int opNumber) {
  if (!where_) return 1;
  if (where_->opCount == 0) return where_->mode == NOX_WHERE_ALL ? 1 : 0;
  Start(rowID);
  int truth = 0;
  {
    EvalScope scope(db_, where_);
    scope.UseRecord(this);
    const NOX_VALUE result = scope.Eval(opNumber, -1);
    truth = IsValueTrue(&result) ? 1 : 0;
  }
  // The row's values are freed now, as a single evaluation frees them before its answer.
  Release();
  return truth;
}

NOX_VALUE EvalExprOnDesc(NOX_DB* db, const NOX_TBLDESC* table, const NOX_WHERE* where) {
  if (!where || !table) return NoxTruthValue(false);
  if (where->opCount == 0) return ConstantClauseValue(where);
  std::vector<NOX_VALUE> slots(where->fieldCount, NOX_VALUE{});
  for (std::size_t i = 0; i < slots.size() && where->fields; ++i) {
    const std::uint16_t order = where->fields[i];
    const NOX_VALUE* block = order < table->fields.size() ? table->fields[order].value.get() : nullptr;
    if (block) {
      slots[i] = *block;  // borrowed: the descriptor keeps its texts for the whole evaluation
    } else {
      slots[i].isNull = 1;
    }
  }
  EvalScope scope(db, where);
  scope.UseSlots(slots.data());
  return Detach(scope.Eval(0, -1));
}

NOX_ERR RecalcFldValue(NOX_DB* db, NOX_TBLDESC* table, int field, std::uint16_t rowID) {
  if (!db || !table || field < 0 || field >= table->FieldCount() || static_cast<std::size_t>(field) >= table->fields.size() ||
      !IsComputedType(table->fields[field].Type())) {
    return NOX_ERR_PARAM;
  }
  const char* expression = ExpressionOf(table->fields[field]);
  if (!expression) return NOX_OK;
  // The expression comes from the file, which a handheld may have written: one longer than the
  // working buffer is refused, never cut or copied past it.
  char text[NOX_MAX_EXPRESSION + 1];
  const std::size_t length = strnlen(expression, sizeof text);
  if (length > NOX_MAX_EXPRESSION) {
    NoxSetError(db, "Function:RecalcFldValue,Expression is longer than 255 chars!");
    return NOX_ERR_CONDITION_SYNTAX;
  }
  std::memcpy(text, expression, length + 1);
  NOX_WHERE* parsed = nullptr;
  if (ParseWhereText(db, table, text, &parsed) != NOX_OK || !parsed) return NOX_OK;
  const std::unique_ptr<NOX_WHERE, NOX_ERR (*)(NOX_WHERE*)> where(parsed, NoxFreeWhereClause);

  NoxWhereScan fields(db, table, where.get(), nullptr);
  if (rowID != 0) return StoreComputedValue(db, table, field, where.get(), &fields, rowID);
  if (table->IndexRowID() == 0 || table->RecordCount() == 0) return NOX_OK;
  std::vector<NOX_RCDENTRY> entries;
  if (const NOX_ERR err = NoxReadTableRows(db, table, &entries); err != NOX_OK) return err;
  for (const NOX_RCDENTRY& entry : entries) {
    if (const NOX_ERR err = StoreComputedValue(db, table, field, where.get(), &fields, entry.rowID); err != NOX_OK) {
      return err;
    }
  }
  return NOX_OK;
}

void NoxGetRcdValues(NOX_DB* db, std::uint16_t rowID, NOX_TBLDESC* table, const std::uint16_t* fields, int count) {
  if (!db || !table || !fields || count <= 0) return;
  std::vector<NOX_VALUE> values(static_cast<std::size_t>(count));
  GetRcdFldValues(db, rowID, table, fields, values.data(), count);
  for (int i = 0; i < count; ++i) {
    const std::uint16_t order = fields[i];
    if (order >= table->FieldCount() || order >= table->fields.size()) {
      NoxFreeValueText(&values[i]);
      continue;
    }
    // The block takes over the read value with its text; its previous text is freed with it.
    table->fields[order].value.reset(new NOX_VALUE(values[i]));
  }
}
