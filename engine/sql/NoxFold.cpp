// Constant folding of expression trees, and the one application of an operator to typed values
// that both the folding and the record-by-record evaluation use.
//
// Folding answers what the evaluation would answer for the same constants: a constant leaf
// becomes the very typed value the where clause would hold for it, and operators are applied by
// NoxApplyOperator. Only the refusals of mismatched constant kinds (4170) are folding's own.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include "engine/NoxCompare.h"
#include "engine/NoxEnvironment.h"
#include "engine/sql/NoxArith.h"
#include "engine/sql/NoxFunctions.h"
#include "engine/sql/NoxWhere.h"

NOX_EXPRNODE::~NOX_EXPRNODE() {
  if (hasConstant) NoxFreeValueText(&constant);
}

namespace {

// A parse makes and frees a dozen nodes or more of one size, more than the allocator keeps at hand
// for a size, so the rest went through its slow paths each statement. Freed nodes are kept here
// for the thread's next parse instead, up to a bound. Under the address checker a kept node is
// poisoned, so a node used after its free is still caught.
constexpr std::size_t kKeptNodes = 64;

struct KeptNodes {
  void* top = nullptr;  // a kept node holds the next one in its first bytes
  std::size_t count = 0;

  static void Poison([[maybe_unused]] void* node, [[maybe_unused]] bool poisoned) {
#if defined(__SANITIZE_ADDRESS__)
    if (poisoned) {
      ASAN_POISON_MEMORY_REGION(node, sizeof(NOX_EXPRNODE));
    } else {
      ASAN_UNPOISON_MEMORY_REGION(node, sizeof(NOX_EXPRNODE));
    }
#endif
  }
  void* Take() {
    void* node = top;
    Poison(node, false);
    top = *static_cast<void**>(node);
    --count;
    return node;
  }
  ~KeptNodes() {
    while (top) ::operator delete(Take());
  }
};

thread_local KeptNodes keptNodes;

}  // namespace

void* NOX_EXPRNODE::operator new(std::size_t size) {
  if (size == sizeof(NOX_EXPRNODE) && keptNodes.top) return keptNodes.Take();
  return ::operator new(size);
}

void NOX_EXPRNODE::operator delete(void* node, std::size_t size) {
  if (!node) return;
  if (size != sizeof(NOX_EXPRNODE) || keptNodes.count >= kKeptNodes) {
    ::operator delete(node);
    return;
  }
  *static_cast<void**>(node) = keptNodes.top;
  keptNodes.top = node;
  ++keptNodes.count;
  KeptNodes::Poison(node, true);
}

NOX_VALUE NoxTruthValue(bool truth) {
  NOX_VALUE value{};
  value.type = NOX_INT16;
  value.v.i16 = truth ? 1 : 0;
  return value;
}

namespace {

bool IsTextValue(const NOX_VALUE* value) {
  return value && !value->isNull && IsTextType(value->type) && value->v.text != nullptr;
}

// The date or time half a DT constructor takes from a number, a date or a time.
std::uint32_t DateTimeHalf(const NOX_VALUE* value, bool date) {
  if (!value) return 0;
  std::int32_t number = 0;
  if (ReadIntegerAsInt32(*value, &number)) return static_cast<std::uint32_t>(number);
  double real = 0.0;
  if (IsRealType(value->type) && ReadNumberAsDouble(*value, &real)) {
    return static_cast<std::uint32_t>(TruncToInt32(real));
  }
  if (date && value->type == NOX_DATE) return value->v.u32;
  if (!date && value->type == NOX_TIME) return value->v.u32;
  return 0;
}

// An owned copy of a value (its text copied), for leaves that outlive the operands they came from.
bool CopyOwned(const NOX_VALUE& from, NOX_VALUE* to) {
  *to = from;
  if (!ValueTypeHoldsPointer(from.type)) return true;
  to->v = NOX_PAYLOAD{};
  to->length = 0;
  if (!from.v.text) return true;
  if (!NoxSetValueText(to, from.type, from.v.text, std::strlen(from.v.text))) return false;
  to->isNull = from.isNull;
  return true;
}

bool IsLogicalOrComparison(std::uint16_t code) { return code >= NOX_OP_AND && code <= NOX_OP_LE; }

// A constant leaf holding `result`, the value of operator `code`.
NoxExprPtr LeafOfResult(std::uint16_t code, const NOX_VALUE& result) {
  auto leaf = std::make_unique<NOX_EXPRNODE>();
  leaf->leaf = 1;
  char text[NOX_NUMBER_TEXT_SIZE + 32] = {};
  if (IsLogicalOrComparison(code) || result.type == NOX_BOOLEAN) {
    leaf->code = NOX_LEAF_BOOLEAN;
    leaf->value = static_cast<std::uint16_t>(IsValueTrue(&result));
  } else {
    switch (result.type) {
      case NOX_INT16:
        leaf->code = NOX_LEAF_INTEGER;
        std::snprintf(text, sizeof text, "%d", static_cast<int>(result.v.i16));
        break;
      case NOX_UINT16:
        leaf->code = NOX_LEAF_INTEGER;
        std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(result.v.u16));
        break;
      case NOX_INT32:
        leaf->code = NOX_LEAF_INTEGER;
        std::snprintf(text, sizeof text, "%" PRId32, result.v.i32);
        break;
      case NOX_UINT32:
      case NOX_ICON:
        leaf->code = NOX_LEAF_INTEGER;
        std::snprintf(text, sizeof text, "%" PRIu32, result.v.u32);
        break;
      case NOX_CURRENCY:
        leaf->code = NOX_LEAF_REAL;
        NoxDoubleToStr(text, static_cast<double>(result.v.currency) / 10000.0, 8);
        break;
      case NOX_FLOAT:
        leaf->code = NOX_LEAF_REAL;
        NoxDoubleToStr(text, result.v.f32, 8);
        break;
      case NOX_DOUBLE:
        leaf->code = NOX_LEAF_REAL;
        NoxDoubleToStr(text, result.v.f64, 8);
        break;
      case NOX_DATETIME:
        leaf->code = NOX_LEAF_DATETIME;
        std::snprintf(text, sizeof text, code == NOX_OP_DT ? "DT(%" PRIu32 ", %" PRIu32 ") " : "DT(%" PRIu32 ",%" PRIu32 ")",
                      result.v.dt.date, result.v.dt.time);
        break;
      case NOX_DATE:
        leaf->code = NOX_LEAF_DATETIME;
        std::snprintf(text, sizeof text, "DT(%" PRIu32 ",0)", result.v.u32);
        break;
      case NOX_TIME:
        leaf->code = NOX_LEAF_DATETIME;
        std::snprintf(text, sizeof text, "DT(0,%" PRIu32 ")", result.v.u32);
        break;
      default:
        leaf->code = NOX_LEAF_TEXT;
        if (IsTextValue(&result)) leaf->text = result.v.text;
        break;
    }
    if (leaf->code != NOX_LEAF_TEXT) leaf->text = text;
  }
  if (!CopyOwned(result, &leaf->constant)) return nullptr;
  leaf->hasConstant = true;
  return leaf;
}

// Whether constants of these leaf kinds may meet under `code`; the refusals are folding's own.
bool KindsGoTogether(std::uint16_t code, std::uint16_t left, std::uint16_t right) {
  const bool anyBoolean = left == NOX_LEAF_BOOLEAN || right == NOX_LEAF_BOOLEAN;
  const auto numeric = [](std::uint16_t k) { return k == NOX_LEAF_INTEGER || k == NOX_LEAF_REAL; };
  const bool numbers = numeric(left) && numeric(right);
  const bool sameDateTimes = left == NOX_LEAF_DATETIME && right == NOX_LEAF_DATETIME;
  const bool texts = left == NOX_LEAF_TEXT && right == NOX_LEAF_TEXT;
  switch (code) {
    case NOX_OP_EQ:
    case NOX_OP_NE:
    case NOX_OP_GT:
    case NOX_OP_GE:
    case NOX_OP_LT:
    case NOX_OP_LE:
      return anyBoolean || numbers || sameDateTimes || texts;
    case NOX_OP_ADD:
      return anyBoolean || numbers;
    case NOX_OP_SUB:
    case NOX_OP_MUL:
    case NOX_OP_DIV:
      return numbers;
    case NOX_OP_MOD:
    case NOX_OP_DT:
      return left == NOX_LEAF_INTEGER && right == NOX_LEAF_INTEGER;
    default:
      return true;
  }
}

NOX_ERR Mismatch(NOX_DB* db, const NOX_EXPRNODE& left, const NOX_EXPRNODE& right) {
  if (left.code == NOX_LEAF_BOOLEAN || right.code == NOX_LEAF_BOOLEAN) {
    NoxSetError(db, "Dismatch Operators!");
  } else {
    NoxSetError(db, "[%s] and [%s],Dismatch Operators!", left.text.c_str(), right.text.c_str());
  }
  return NOX_ERR_OPERANDS;
}

// Puts the value of the folded node in *slot: at the root its truth goes to *out and the tree is
// released; elsewhere a constant leaf takes the node's place.
NOX_ERR Settle(NOX_EXPRNODE* parent, NoxExprPtr* slot, std::uint16_t code, const NOX_VALUE& result, int* out) {
  if (!parent) {
    if (out) *out = IsValueTrue(&result) ? NOX_FOLD_ALWAYS_TRUE : NOX_FOLD_ALWAYS_FALSE;
    slot->reset();
    return NOX_OK;
  }
  NoxExprPtr leaf = LeafOfResult(code, result);
  if (!leaf) return NOX_ERR_NO_MEMORY;
  leaf->parent = parent;
  *slot = std::move(leaf);
  return NOX_OK;
}

// The node in *slot gives way to its operand `keep` (the other one is dropped).
void ReplaceByOperand(NOX_EXPRNODE* parent, NoxExprPtr* slot, NoxExprPtr keep) {
  keep->parent = parent;
  *slot = std::move(keep);
}

// The truth of a constant leaf; false with *err set when its literal does not read.
bool LeafTruth(NOX_DB* db, NOX_EXPRNODE* leaf, int* truth, NOX_ERR* err) {
  const NOX_VALUE* value = NoxLeafValue(db, leaf, err);
  if (!value) return false;
  *truth = IsValueTrue(value);
  return true;
}

bool IsConstantNode(const NoxExprPtr& node) { return node && node->IsConstant(); }

// Computes an operator node whose operands are constant leaves (the right one may be absent).
NOX_ERR EvalOperator(NOX_DB* db, NoxExprPtr* slot, NOX_EXPRNODE* parent, int* out) {
  NOX_EXPRNODE* node = slot->get();
  NOX_EXPRNODE* left = node->left.get();
  NOX_EXPRNODE* right = node->right.get();
  if (right && !KindsGoTogether(node->code, left->code, right->code)) return Mismatch(db, *left, *right);
  NOX_ERR err = NOX_OK;
  const NOX_VALUE* leftValue = NoxLeafValue(db, left, &err);
  if (!leftValue) return err;
  const NOX_VALUE* rightValue = nullptr;
  if (right && !(rightValue = NoxLeafValue(db, right, &err))) return err;
  NOX_VALUE result{};
  NoxApplyOperator(db->environment, node->code, node->number, leftValue, rightValue, &result);
  // The result may borrow an operand's text; Settle copies it before the operands go.
  return Settle(parent, slot, node->code, result, out);
}

}  // namespace

const NOX_VALUE* NoxLeafValue(NOX_DB* db, NOX_EXPRNODE* leaf, NOX_ERR* err) {
  *err = NOX_OK;
  if (!leaf || !leaf->IsConstant()) {
    *err = NOX_ERR_PARAM;
    return nullptr;
  }
  if (leaf->hasConstant) return &leaf->constant;
  NOX_VALUE value{};
  if (leaf->code == NOX_LEAF_BOOLEAN) {
    value.type = NOX_BOOLEAN;
    value.v.u16 = leaf->value ? 1 : 0;
  } else {
    NOX_TYPE type = NOX_INT32;
    std::string literal = leaf->text;
    switch (leaf->code) {
      case NOX_LEAF_REAL: type = NOX_DOUBLE; break;
      case NOX_LEAF_DATETIME: type = NOX_DATETIME; break;
      case NOX_LEAF_TEXT:
        // Read as the quoted literal it was written as, so '' is a null text as in every statement.
        type = NOX_CHAR;
        literal = "'" + leaf->text + "'";
        break;
      default: break;
    }
    if ((*err = ParseValueText(db, &value, literal.data(), type)) != NOX_OK) return nullptr;
  }
  leaf->constant = value;
  leaf->hasConstant = true;
  return &leaf->constant;
}

void NoxApplyOperator(CNoxEnvironment* env, std::uint16_t code, std::uint16_t functionID,
                      const NOX_VALUE* left, const NOX_VALUE* right, NOX_VALUE* result) {
  if (!result) return;
  const NOX_VALUE none{};
  const NOX_VALUE& l = left ? *left : none;
  const NOX_VALUE& r = right ? *right : none;
  const int order = NoxCompareValue(left, right);
  switch (code) {
    case NOX_OP_AND: *result = NoxTruthValue(IsValueTrue(left) && IsValueTrue(right)); return;
    case NOX_OP_OR: *result = NoxTruthValue(IsValueTrue(left) || IsValueTrue(right)); return;
    case NOX_OP_NOT: *result = NoxTruthValue(!IsValueTrue(left)); return;
    case NOX_OP_ISNULL: *result = NoxTruthValue(!left || left->isNull); return;
    case NOX_OP_ISNOTNULL: *result = NoxTruthValue(left && !left->isNull); return;
    case NOX_OP_LIKE:
      *result = NoxTruthValue(IsTextValue(left) && IsTextValue(right) && std::strstr(l.v.text, r.v.text) != nullptr);
      return;
    case NOX_OP_EQ: *result = NoxTruthValue(order == NOX_CMP_EQUAL); return;
    case NOX_OP_NE: *result = NoxTruthValue(order != NOX_CMP_EQUAL); return;
    case NOX_OP_GT: *result = NoxTruthValue(order == NOX_CMP_GREATER); return;
    case NOX_OP_GE: *result = NoxTruthValue(order == NOX_CMP_EQUAL || order == NOX_CMP_GREATER); return;
    case NOX_OP_LT: *result = NoxTruthValue(order == NOX_CMP_LESS); return;
    case NOX_OP_LE: *result = NoxTruthValue(order == NOX_CMP_EQUAL || order == NOX_CMP_LESS); return;
    case NOX_OP_ADD: *result = ValueAdd(l, r); return;
    case NOX_OP_SUB: *result = ValueSub(l, r); return;
    case NOX_OP_MUL: *result = ValueMul(l, r); return;
    case NOX_OP_DIV: *result = ValueDiv(l, r); return;
    case NOX_OP_MOD: *result = ValueMod(l, r); return;
    case NOX_OP_DT:
      *result = NOX_VALUE{};
      result->type = NOX_DATETIME;
      result->v.dt.date = DateTimeHalf(left, true);
      result->v.dt.time = DateTimeHalf(right, false);
      return;
    case NOX_OP_FUNC: {
      *result = NoxTruthValue(false);
      const NOX_FUNCBODY body = env ? GetFunctionBody(env->GetFunctionTable(), functionID) : nullptr;
      if (body) body(env, left, right, result);
      return;
    }
    default: *result = NoxTruthValue(false); return;
  }
}

NOX_ERR EvalCondition(NOX_DB* db, NOX_EXPRNODE* parent, NoxExprPtr* slot, int* out) {
  if (!db || !slot || !*slot) return NOX_OK;
  NOX_EXPRNODE* node = slot->get();
  NOX_ERR err = NOX_OK;
  int truth = 0;

  if (node->leaf) {
    // A lone date-time literal or field is left for the caller to judge.
    if (!parent && node->IsConstant() && node->code != NOX_LEAF_DATETIME) {
      if (!LeafTruth(db, node, &truth, &err)) return err;
      if (out) *out = truth ? NOX_FOLD_ALWAYS_TRUE : NOX_FOLD_ALWAYS_FALSE;
      slot->reset();
    }
    return NOX_OK;
  }

  const std::uint16_t code = node->code;
  if (node->left && node->left->IsOperator()) {
    if ((err = EvalCondition(db, node, &node->left, out)) != NOX_OK) return err;
  }
  if (IsConstantNode(node->left)) {
    if (!LeafTruth(db, node->left.get(), &truth, &err)) return err;
    if (code == NOX_OP_AND && !truth) return Settle(parent, slot, code, NoxTruthValue(false), out);
    if (code == NOX_OP_OR && truth) return Settle(parent, slot, code, NoxTruthValue(true), out);
    if (code == NOX_OP_NOT || code == NOX_OP_ISNULL || code == NOX_OP_ISNOTNULL) {
      NOX_VALUE result{};
      NoxApplyOperator(db->environment, code, 0, &node->left->constant, nullptr, &result);
      return Settle(parent, slot, code, result, out);
    }
  }

  if (node->right && node->right->IsOperator()) {
    if ((err = EvalCondition(db, node, &node->right, out)) != NOX_OK) return err;
  }
  if (IsConstantNode(node->right) && (code == NOX_OP_AND || code == NOX_OP_OR)) {
    if (!LeafTruth(db, node->right.get(), &truth, &err)) return err;
    if (code == NOX_OP_AND && !truth) return Settle(parent, slot, code, NoxTruthValue(false), out);
    if (code == NOX_OP_OR && truth) return Settle(parent, slot, code, NoxTruthValue(true), out);
  }

  if (IsConstantNode(node->left) && (!node->right || IsConstantNode(node->right))) {
    return EvalOperator(db, slot, parent, out);
  }

  if (code == NOX_OP_AND || code == NOX_OP_OR) {
    // A constant that cannot decide leaves the other side alone in the node's place (the deciding
    // truths were settled above).
    if (IsConstantNode(node->left)) {
      ReplaceByOperand(parent, slot, std::move(node->right));
    } else if (IsConstantNode(node->right)) {
      ReplaceByOperand(parent, slot, std::move(node->left));
    }
    return NOX_OK;
  }
  if ((code == NOX_OP_GT || code == NOX_OP_GE || code == NOX_OP_LT || code == NOX_OP_LE) && node->right &&
      node->right->IsField() && node->left && !node->left->IsField()) {
    std::swap(node->left, node->right);
    switch (code) {
      case NOX_OP_GT: node->code = NOX_OP_LT; break;
      case NOX_OP_LT: node->code = NOX_OP_GT; break;
      case NOX_OP_GE: node->code = NOX_OP_LE; break;
      default: node->code = NOX_OP_GE; break;
    }
  }
  return NOX_OK;
}
