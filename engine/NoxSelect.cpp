#include "engine/NoxSelect.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "engine/NoxCompare.h"
#include "engine/NoxEval.h"
#include "engine/NoxInsert.h"
#include "engine/NoxRecord.h"
#include "engine/NoxStatements.h"
#include "engine/NoxTableLists.h"
#include "engine/NoxUpdate.h"
#include "engine/sql/NoxArith.h"
#include "engine/storage/ZpoContext.h"

namespace {

using Entries = std::vector<NOX_RCDENTRY>;

// Below this many entries a key comparison is made record by record instead of bisected.
constexpr std::size_t kBisectFrom = 8;

// Entries of the table's record-id list that a search works on, each with its position (its index
// in the list) in its second word: a run of the list read in the copy the handle keeps, so that a
// key search copies only what it finds, or entries picked from the list.
class Rows {
 public:
  explicit Rows(NoxRowList list) : list_(std::move(list)), to_(list_.size()), run_(true) {}
  explicit Rows(Entries picked) : picked_(std::move(picked)) {}

  std::size_t size() const { return run_ ? to_ - from_ : picked_.size(); }
  bool empty() const { return size() == 0; }
  std::uint16_t RowID(std::size_t i) const { return run_ ? list_.RowID(from_ + i) : picked_[i].rowID; }
  NOX_RCDENTRY Entry(std::size_t i) const {
    return run_ ? NOX_RCDENTRY{list_.RowID(from_ + i), static_cast<std::uint16_t>(from_ + i)} : picked_[i];
  }
  // Entries [from, to) of these.
  Rows Slice(std::size_t from, std::size_t to) const {
    if (!run_) {
      Rows slice(Entries(picked_.begin() + static_cast<std::ptrdiff_t>(from), picked_.begin() + static_cast<std::ptrdiff_t>(to)));
      slice.fixedLevels_ = fixedLevels_;
      return slice;
    }
    Rows slice(list_);
    slice.from_ = from_ + from;
    slice.to_ = from_ + to;
    slice.fixedLevels_ = fixedLevels_;
    return slice;
  }
  // How many leading key levels are known to hold the same values in every entry: a run found
  // equal to a constant on each of them in turn.
  int FixedLevels() const { return fixedLevels_; }
  void SetFixedLevels(int levels) { fixedLevels_ = levels; }
  Entries Take() && {
    if (!run_) return std::move(picked_);
    Entries taken(size());
    for (std::size_t i = 0; i < taken.size(); ++i) taken[i] = Entry(i);
    return taken;
  }

 private:
  NoxRowList list_;
  std::size_t from_ = 0;
  std::size_t to_ = 0;
  Entries picked_;
  bool run_ = false;
  int fixedLevels_ = 0;
};

// The entries of `base` whose record satisfies operation `op`.
Rows Filter(NOX_DB* db, NOX_TBLDESC* desc, const NOX_WHERE* where, const Rows& base, int op) {
  Entries kept;
  NoxWhereScan scan(db, desc, where, nullptr);
  for (std::size_t i = 0; i < base.size(); ++i) {
    if (scan.Test(base.RowID(i), op)) kept.push_back(base.Entry(i));
  }
  return Rows(std::move(kept));
}

// Both lists merged by position; an entry in both is taken once.
Entries Union(const Entries& first, const Entries& second) {
  if (first.empty()) return second;
  if (second.empty()) return first;
  Entries merged;
  merged.reserve(first.size() + second.size());
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < first.size() || j < second.size()) {
    if (j == second.size() || (i < first.size() && first[i].flags < second[j].flags)) {
      merged.push_back(first[i++]);
    } else if (i == first.size() || second[j].flags < first[i].flags) {
      merged.push_back(second[j++]);
    } else {
      merged.push_back(first[i++]);
      ++j;
    }
  }
  return merged;
}

// The type a field's value is read as (computed fields as their stored result, joins as their
// target's type).
NOX_TYPE ReadType(const NOX_FLDDESC& field) {
  switch (field.Type()) {
    case NOX_CONDITION: return NOX_UINT16;
    case NOX_CALCULATE: return NOX_FLOAT;
    case NOX_JOIN: return field.JoinType();
    default: return field.Type();
  }
}

bool IsReal(NOX_TYPE type) { return IsRealType(type) || type == NOX_CURRENCY; }

// True when comparing the key field's stored values with `constant` gives results that only grow
// along the record-id list (whose key order puts nulls first), so that each comparison's matches
// form one run that bisection finds exactly as the evaluation would. Reals compare with a
// tolerance, date-times skip zero halves, a text that reads as null equals the null fields,
// booleans compare by truth: for these the key order says nothing and records are evaluated.
bool BisectionMatchesScan(const NOX_FLDDESC& field, const NOX_VALUE& constant) {
  const NOX_TYPE type = field.Type();
  const NOX_TYPE c = constant.type;
  if (constant.isNull || (IsTextType(c) && IsNullText(constant.v.text))) return false;
  if (type == NOX_BOOLEAN) return true;
  if (c == NOX_BOOLEAN || IsReal(c)) return false;
  switch (type) {
    case NOX_INT16:
    case NOX_UINT16:
    case NOX_INT32:
    case NOX_UINT32: return !IsTextType(c) || constant.v.text != nullptr;
    case NOX_DATE: return c == NOX_DATETIME || c == NOX_DATE || IsIntegerType(c);
    case NOX_TIME: return c == NOX_DATETIME || c == NOX_TIME || IsIntegerType(c);
    case NOX_CHAR:
    case NOX_LIST: return IsTextType(c);
    default: return false;
  }
}

// A stored value compared with a constant as a key search orders them: -1 less (or not
// comparable), 0 equal, 1 greater.
int KeyOrder(const NOX_VALUE& stored, const NOX_VALUE& constant) {
  const int order = NoxCompareValue(&stored, &constant);
  return order == NOX_CMP_EQUAL ? 0 : order == NOX_CMP_GREATER ? 1 : -1;
}

// One key field of many records compared with a constant: -1 less (or not comparable), 0 equal,
// 1 greater. A probe reads the field's bytes alone, into a buffer of its own, and compares them as
// a value viewed there; a field the view cannot read is read whole.
class KeyProbe {
 public:
  KeyProbe(NOX_DB* db, NOX_TBLDESC* desc, std::uint16_t field, const NOX_VALUE& constant)
      : db_(db), desc_(desc), field_(field), constant_(constant), view_(db, desc, field) {}
  KeyProbe(const KeyProbe&) = delete;
  KeyProbe& operator=(const KeyProbe&) = delete;

  int Compare(std::uint16_t rowID) {
    if (!view_.Usable()) {
      const NoxFldRead stored(db_, rowID, desc_, field_);
      return KeyOrder(stored.value(), constant_);
    }
    NOX_VALUE stored;
    (void)view_.Read(rowID, &stored, &scratch_, view_.Span());  // a failed read is a damaged field's value
    return KeyOrder(stored, constant_);
  }

 private:
  NOX_DB* db_;
  NOX_TBLDESC* desc_;
  std::uint16_t field_;
  const NOX_VALUE& constant_;
  NoxFixedFldView view_;
  NoxFldScratch scratch_;
};

// Key fields 1 to n of many records, each compared with a constant of its own, all from one read
// of a record's bytes: -1, 0 or 1 as the first level that is not equal compares, 0 when all are.
// The list is in key order and records equal to a constant on a level hold that one stored value
// there, so this order too only grows along the list, and one bisection finds the records the
// search level by level finds, reading each record it looks at once rather than once a level.
class FullKeyProbe {
 public:
  FullKeyProbe(NOX_DB* db, NOX_TBLDESC* desc) : db_(db), desc_(desc) {}
  FullKeyProbe(const FullKeyProbe&) = delete;
  FullKeyProbe& operator=(const FullKeyProbe&) = delete;

  // Takes key field `field` of level `level` compared with `constant`; false when the level is
  // taken already or the field cannot be viewed.
  bool Add(std::uint16_t field, int level, const NOX_VALUE& constant) {
    if (level < 1 || level > NOX_MAX_KEYS || levels_[level - 1].view) return false;
    Level& slot = levels_[level - 1];
    slot.view.emplace(db_, desc_, field);
    slot.field = field;
    slot.constant = &constant;
    count_ = std::max(count_, level);
    span_ = std::max(span_, slot.view->Span());
    return slot.view->Usable();
  }
  // True when the fields taken for levels 1 to the highest are the first key fields in level
  // order, each at its level's place: every level is there, and no other field has one of those
  // levels but more of the highest behind the one taken, which follow it in the key order.
  bool LeadsTheKey() const {
    for (int k = 0; k < count_; ++k) {
      if (!levels_[k].view) return false;
    }
    for (int i = 0; i < desc_->FieldCount(); ++i) {
      const int level = desc_->fields[i].KeyLevel();
      if (level < 1 || level > count_ || i == levels_[level - 1].field) continue;
      if (level != count_ || i < levels_[count_ - 1].field) return false;
    }
    return count_ > 0;
  }

  // Leading levels that every entry of `base` holds equal to their constants, as its first and
  // last entries both do (the list is in key order), are not compared again; the two entries'
  // comparisons are kept for the search, which looks at them first.
  void SkipFixedLevels(const Rows& base) {
    int fixed = count_;
    const std::size_t ends[] = {0, base.size() - 1};
    for (int i = 0; i < 2; ++i) {
      int equal = 0;
      known_[i] = {base.RowID(ends[i]), Measure(base.RowID(ends[i]), &equal)};
      fixed = std::min(fixed, equal);
    }
    skip_ = fixed;
  }

  int Compare(std::uint16_t rowID) {
    for (const Known& known : known_) {
      if (known.rowID == rowID) return known.order;
    }
    int equal = 0;
    return Measure(rowID, &equal);
  }

 private:
  // The record's comparison from the first level not skipped, and in *equal how many levels from
  // the first compare equal.
  int Measure(std::uint16_t rowID, int* equal) {
    NOX_VALUE stored;
    *equal = std::min(skip_, count_ - 1);
    const Level& first = levels_[*equal];
    const std::uint8_t* bytes = first.view->Read(rowID, &stored, &scratch_, span_);
    if (!bytes) {
      *equal = 0;
      return KeyOrder(stored, *first.constant);
    }
    for (;;) {
      if (const int order = KeyOrder(stored, *levels_[*equal].constant); order != 0) return order;
      if (++*equal == count_) return 0;
      levels_[*equal].view->Decode(bytes, &stored);
    }
  }

  struct Level {
    std::optional<NoxFixedFldView> view;
    int field = -1;
    const NOX_VALUE* constant = nullptr;
  };
  NOX_DB* db_;
  NOX_TBLDESC* desc_;
  struct Known {
    std::uint16_t rowID = 0;
    int order = 0;
  };
  Level levels_[NOX_MAX_KEYS];
  Known known_[2];
  int count_ = 0;
  int skip_ = 0;
  std::uint32_t span_ = 0;
  NoxFldScratch scratch_;
};

// The run of `base` whose records compare equal to the probe's constant, as [notLess, greater):
// the first index comparing at or above it and the first comparing above it (the comparisons
// grow along the list). The start of the run is sought looking at the first entry first, so that
// a constant every record matches, as a file's one program id, costs a look. Every probe of that
// search bounds the end as well: an entry found above it caps the run, one found equal to it is
// inside. The end is then bisected between those bounds, or, when no entry above was met, looked
// for at the last entry first and from the start in steps that double, as runs of equal keys are
// short.
template <typename Probe>
std::pair<std::size_t, std::size_t> EqualRange(Probe* probe, const Rows& base) {
  const std::size_t size = base.size();
  std::size_t firstAbove = size;  // the lowest index seen comparing above
  std::size_t inside = 0;         // an index past one seen comparing equal
  const auto compare = [&](std::size_t i) {
    const int order = probe->Compare(base.RowID(i));
    if (order > 0) firstAbove = std::min(firstAbove, i);
    if (order == 0) inside = std::max(inside, i + 1);
    return order;
  };
  const auto bisect = [&](std::size_t low, std::size_t high, int floor) {
    while (low < high) {
      const std::size_t middle = low + (high - low) / 2;
      if (compare(middle) > floor) {
        high = middle;
      } else {
        low = middle + 1;
      }
    }
    return low;
  };
  if (size == 0) return {0, 0};
  const std::size_t notLess = compare(0) >= 0 ? 0 : bisect(1, size, -1);
  std::size_t low = std::max(notLess, inside);
  std::size_t high = firstAbove;
  if (low >= high) return {notLess, high};
  if (high == size) {
    if (compare(size - 1) <= 0) return {notLess, size};
    --high;
    // Every entry before `low` is not above, and the one at `high` is.
    for (std::size_t step = 1; low < high; step *= 2) {
      const std::size_t probeAt = low + std::min(step, high - low) - 1;
      if (compare(probeAt) > 0) {
        high = probeAt;
        break;
      }
      low = probeAt + 1;
    }
  }
  return {notLess, bisect(low, high, 0)};
}

// Whether a comparison of a stored value with a constant, in the order -1, 0, 1, satisfies `code`.
bool Satisfies(std::uint16_t code, int order) {
  switch (code) {
    case NOX_OP_EQ: return order == 0;
    case NOX_OP_GT: return order > 0;
    case NOX_OP_GE: return order >= 0;
    case NOX_OP_LT: return order < 0;
    case NOX_OP_LE: return order <= 0;
    default: return false;
  }
}

class KeyRangeSearch {
 public:
  KeyRangeSearch(NOX_DB* db, NOX_TBLDESC* desc, const NOX_WHERE* where) : db_(db), desc_(desc), where_(where) {}

  // The entries of `base` that a clause made of nothing but key fields 1 to n each compared
  // equal to a constant (field first) selects, found in one bisection over the whole key; none for
  // any other clause.
  std::optional<Rows> FullKey(const Rows& base) {
    FullKeyProbe probe(db_, desc_);
    if (base.empty() || !AddEquals(0, &probe) || !probe.LeadsTheKey()) return std::nullopt;
    probe.SkipFixedLevels(base);
    const auto [from, to] = EqualRange(&probe, base);
    if (from >= to) return Rows(Entries{});
    return base.Slice(from, to);
  }

  // The entries of `base` (in key order) that the plan node for operation `op` selects; none when
  // the plan does not fit the clause, which is then evaluated record by record instead.
  std::optional<Rows> Search(const Rows& base, const NOX_KEYPLAN* plan, int op) {
    if (!plan || op < 0 || op >= where_->opCount) return std::nullopt;
    const NOX_WHEREOP& o = where_->ops[op];
    if (plan->kind == NOX_PLAN_COMPARE) return plan->opIndex == op ? Compare(base, op) : std::nullopt;
    if (plan->kind != NOX_PLAN_COMBINE || o.code != plan->code) return std::nullopt;
    const std::optional<int> leftOp = SideOp(plan->left, plan->leftIndex, o.leftKind, o.leftIndex, op);
    const std::optional<int> rightOp = SideOp(plan->right, plan->rightIndex, o.rightKind, o.rightIndex, op);
    if (!leftOp || !rightOp) return std::nullopt;

    if (o.code == NOX_OP_OR) {
      if (!plan->left || !plan->right) return std::nullopt;
      auto first = Search(base, plan->left, *leftOp);
      auto second = first ? Search(base, plan->right, *rightOp) : std::nullopt;
      if (!second) return std::nullopt;
      return Rows(Union(std::move(*first).Take(), std::move(*second).Take()));
    }
    if (o.code != NOX_OP_AND) return std::nullopt;
    const bool leftFirst = plan->left != nullptr;
    auto narrowed = Search(base, leftFirst ? plan->left : plan->right, leftFirst ? *leftOp : *rightOp);
    if (!narrowed || narrowed->empty()) return narrowed;
    if (leftFirst && plan->right) return Search(*narrowed, plan->right, *rightOp);
    // The side without a plan: every narrowed record already satisfies the planned side, so that
    // side decides when it is an operation, the and itself whatever else it is.
    if (!plan->left || !plan->right) {
      const int index = leftFirst ? plan->rightIndex : plan->leftIndex;
      const std::uint8_t kind = leftFirst ? o.rightKind : o.leftKind;
      if (kind == NOX_OPERAND_OP && IsLaterOp(index, op)) return Unplanned(*narrowed, index);
      return Filter(db_, desc_, where_, *narrowed, op);
    }
    return std::nullopt;
  }

 private:
  // The operation a side's sub-plan stands for (checked against the clause), or -1 for a side
  // without a plan.
  std::optional<int> SideOp(const NOX_KEYPLAN* sub, int index, std::uint8_t kind, std::uint8_t operand, int op) {
    if (!sub) return index >= 0 ? std::optional<int>(-1) : std::nullopt;
    if (index != -1 || kind != NOX_OPERAND_OP || operand <= op) return std::nullopt;
    return operand;
  }

  bool IsLaterOp(int index, int op) const { return index > op && index < where_->opCount; }

  // Gives the probe the key field comparisons of operation `op` when it is an and of such
  // comparisons or a key field equal to a constant that bisection may find; false otherwise.
  bool AddEquals(int op, FullKeyProbe* probe) const {
    if (op < 0 || op >= where_->opCount) return false;
    const NOX_WHEREOP& o = where_->ops[op];
    if (o.code == NOX_OP_AND) {
      return o.leftKind == NOX_OPERAND_OP && o.rightKind == NOX_OPERAND_OP && IsLaterOp(o.leftIndex, op) &&
             IsLaterOp(o.rightIndex, op) && AddEquals(o.leftIndex, probe) && AddEquals(o.rightIndex, probe);
    }
    if (o.code != NOX_OP_EQ || o.leftKind != NOX_OPERAND_FIELD || o.rightKind != NOX_OPERAND_CONST) return false;
    if (o.leftIndex >= where_->fieldCount || o.rightIndex >= where_->constCount || !where_->fields ||
        !where_->constants) {
      return false;
    }
    const std::uint16_t field = where_->fields[o.leftIndex];
    if (field >= desc_->FieldCount() || field >= desc_->fields.size()) return false;
    const NOX_FLDDESC& key = desc_->fields[field];
    const NOX_VALUE& constant = where_->constants[o.rightIndex];
    // Booleans are equal by truth whatever they store, so the levels below one are not in order.
    if (key.Type() == NOX_BOOLEAN || ReadType(key) != key.Type() || !BisectionMatchesScan(key, constant)) {
      return false;
    }
    return probe->Add(field, key.KeyLevel(), constant);
  }

  // The entries of `base` that operation `op`, outside the plan, selects: an and narrows one side
  // after the other, so that a comparison on a later key field finds the fields above it fixed
  // and bisects; anything else is evaluated record by record.
  Rows Unplanned(const Rows& base, int op) {
    const NOX_WHEREOP& o = where_->ops[op];
    if (o.code == NOX_OP_AND && o.leftKind == NOX_OPERAND_OP && o.rightKind == NOX_OPERAND_OP &&
        IsLaterOp(o.leftIndex, op) && IsLaterOp(o.rightIndex, op)) {
      Rows narrowed = Unplanned(base, o.leftIndex);
      return narrowed.empty() ? narrowed : Unplanned(narrowed, o.rightIndex);
    }
    if (std::optional<Rows> found = Compare(base, op)) return std::move(*found);
    return Filter(db_, desc_, where_, base, op);
  }

  std::optional<Rows> Compare(const Rows& base, int op) {
    const NOX_WHEREOP& o = where_->ops[op];
    const bool fieldLeft = o.leftKind == NOX_OPERAND_FIELD && o.rightKind == NOX_OPERAND_CONST;
    const bool fieldRight = o.rightKind == NOX_OPERAND_FIELD && o.leftKind == NOX_OPERAND_CONST;
    if (!fieldLeft && !fieldRight) return std::nullopt;
    const std::uint8_t fieldSlot = fieldLeft ? o.leftIndex : o.rightIndex;
    const std::uint8_t constSlot = fieldLeft ? o.rightIndex : o.leftIndex;
    if (fieldSlot >= where_->fieldCount || constSlot >= where_->constCount || !where_->fields || !where_->constants) {
      return std::nullopt;
    }
    const std::uint16_t field = where_->fields[fieldSlot];
    const NOX_VALUE& constant = where_->constants[constSlot];
    std::uint16_t code = o.code;
    const bool keyComparison =
        code == NOX_OP_EQ || code == NOX_OP_GT || code == NOX_OP_GE || code == NOX_OP_LT || code == NOX_OP_LE;
    if (!keyComparison || !BisectionMatchesScan(desc_->fields[field], constant)) {
      return Filter(db_, desc_, where_, base, op);
    }
    const NOX_FLDDESC& key = desc_->fields[field];
    if (base.size() < kBisectFrom) {
      // A few records are compared one by one, through the probe rather than the evaluator,
      // which reads each record whole: the same comparison the evaluation makes of a key field
      // standing first.
      if (!fieldLeft || field >= desc_->FieldCount() || key.KeyLevel() == 0) return Filter(db_, desc_, where_, base, op);
      KeyProbe probe(db_, desc_, field, constant);
      Entries kept;
      for (std::size_t i = 0; i < base.size(); ++i) {
        if (Satisfies(code, probe.Compare(base.RowID(i)))) kept.push_back(base.Entry(i));
      }
      Rows found{std::move(kept)};
      if (code == NOX_OP_EQ) KeepFixedLevels(base, key, &found);
      return found;
    }
    if (!IsKeyOrderAlong(base, field)) return Filter(db_, desc_, where_, base, op);
    // A constant standing first reads mirrored: 5 < ID is ID > 5.
    if (fieldRight) {
      if (code == NOX_OP_GT) code = NOX_OP_LT;
      else if (code == NOX_OP_LT) code = NOX_OP_GT;
      else if (code == NOX_OP_GE) code = NOX_OP_LE;
      else if (code == NOX_OP_LE) code = NOX_OP_GE;
    }
    KeyProbe probe(db_, desc_, field, constant);
    const auto [notLess, greater] = EqualRange(&probe, base);
    std::size_t from = 0;
    std::size_t to = base.size();
    switch (code) {
      case NOX_OP_EQ: from = notLess; to = greater; break;
      case NOX_OP_GT: from = greater; break;
      case NOX_OP_GE: from = notLess; break;
      case NOX_OP_LT: to = notLess; break;
      case NOX_OP_LE: to = greater; break;
      default: return Filter(db_, desc_, where_, base, op);
    }
    if (from >= to) return Rows(Entries{});
    Rows found = base.Slice(from, to);
    if (code == NOX_OP_EQ) KeepFixedLevels(base, key, &found);
    return found;
  }

  // Entries equal to one constant hold one stored value, so the next key level is in key order
  // along them without reading a row; booleans are equal by truth, whatever value they store.
  static void KeepFixedLevels(const Rows& base, const NOX_FLDDESC& key, Rows* found) {
    if (key.Type() != NOX_BOOLEAN && base.FixedLevels() >= key.KeyLevel() - 1) found->SetFixedLevels(key.KeyLevel());
  }

  // True when along `base` the list's key order is the order of key field `field` alone: it is the
  // first key field, or every entry holds the same values in the key fields above it. The list is
  // in key order, so its first and last entries agreeing on those fields is enough.
  bool IsKeyOrderAlong(const Rows& base, std::uint16_t field) const {
    if (field >= desc_->FieldCount() || field >= desc_->fields.size()) return false;
    const NOX_FLDDESC& key = desc_->fields[field];
    const int level = key.KeyLevel();
    if (level == 0 || ReadType(key) != key.Type()) return false;
    if (level == 1) return true;
    if (level > NOX_MAX_KEYS || base.empty()) return false;
    // The field must stand at its level's place in the key fields listed in level order: as many
    // key fields below its level as the levels below it, and none of its level before it.
    int place = 0;
    for (int i = 0; i < desc_->FieldCount(); ++i) {
      const int other = desc_->fields[i].KeyLevel();
      if ((other >= 1 && other < level) || (other == level && i < field)) ++place;
    }
    if (place != level - 1) return false;
    if (base.FixedLevels() >= level - 1) return true;
    // The key fields are looked up once per search: every later key field's comparison asks.
    if (!keyFields_) keyFields_ = NoxKeyFieldsInLevelOrder(desc_);
    const std::vector<int>& keys = *keyFields_;
    std::optional<NoxFldRead> above[NOX_MAX_KEYS];
    NOX_KEYVALUE lastKey[NOX_MAX_KEYS];
    for (int k = 0; k < level - 1; ++k) {
      above[k].emplace(db_, base.RowID(base.size() - 1), desc_, keys[k]);
      lastKey[k] = {keys[k], &above[k]->value()};
    }
    return CompareRcdKey(db_, base.RowID(0), desc_, lastKey, level - 1) == 0;
  }

  NOX_DB* db_;
  NOX_TBLDESC* desc_;
  const NOX_WHERE* where_;
  mutable std::optional<std::vector<int>> keyFields_;
};

// The entries of the table's records that `where` selects, in record-id list order, into *found.
// The code of a list that cannot be read or trusted.
NOX_ERR BuildEntries(NOX_DB* db, NOX_TBLDESC* desc, const NOX_WHERE* where, Entries* found) {
  found->clear();
  if (desc->IndexRowID() == 0 || desc->RecordCount() == 0) return NOX_OK;
  const std::uint8_t mode = where ? (where->mode == 0 ? NOX_WHERE_EVALUATE : where->mode) : NOX_WHERE_ALL;
  if (mode != NOX_WHERE_ALL && mode != NOX_WHERE_KEYPLAN && mode != NOX_WHERE_EVALUATE) return NOX_OK;
  NoxRowList list;
  if (const NOX_ERR err = NoxViewTableRows(db, desc, &list); err != NOX_OK) return err;
  Rows all(std::move(list));
  if (mode == NOX_WHERE_ALL || all.empty()) {
    *found = std::move(all).Take();
    return NOX_OK;
  }
  if (mode == NOX_WHERE_KEYPLAN && where->keyPlan) {
    KeyRangeSearch search(db, desc, where);
    std::optional<Rows> searched = search.FullKey(all);
    if (!searched) searched = search.Search(all, where->keyPlan, 0);
    if (searched) {
      *found = std::move(*searched).Take();
      return NOX_OK;
    }
  }
  *found = Filter(db, desc, where, all, 0).Take();
  return NOX_OK;
}

// True when `sort` asks for the key order the record-id list already has: item i names the field
// of KeyLevel i + 1, ascending.
bool IsKeyOrder(const NOX_TBLDESC* desc, const NOX_SORTLIST* sort) {
  for (std::uint16_t i = 0; i < sort->count; ++i) {
    const NOX_SORTKEY& key = sort->keys[i];
    if (key.direction == NOX_SORT_DESC || key.FldOrder >= desc->fields.size() ||
        desc->fields[key.FldOrder].KeyLevel() != i + 1) {
      return false;
    }
  }
  return true;
}

std::vector<NOX_SORTKEY> KeyFieldsAscending(const NOX_TBLDESC* desc) {
  std::vector<NOX_SORTKEY> keys;
  for (std::uint8_t level = 1; level <= NOX_MAX_KEYS; ++level) {
    for (const NOX_FLDDESC& field : desc->fields) {
      if (field.KeyLevel() == level) keys.push_back({field.FldOrder(), NOX_SORT_ASC});
    }
  }
  return keys;
}

}  // namespace

std::uint16_t NoxSelectFirstRow(NOX_DB* db, NOX_TBLDESC* target, const char* whereText) {
  if (!db || !target || !whereText) return 0;
  std::string text(whereText);  // the parser writes into the text it is given
  NOX_WHERE* parsed = nullptr;
  if (ParseWhereText(db, target, text.data(), &parsed) != NOX_OK) return 0;
  const std::unique_ptr<NOX_WHERE, NOX_ERR (*)(NOX_WHERE*)> where(parsed, NoxFreeWhereClause);
  Entries entries;
  // A join whose target list cannot be trusted resolves to no row.
  if (BuildEntries(db, target, where.get(), &entries) != NOX_OK) return 0;
  return entries.empty() ? 0 : entries.front().rowID;
}

NOX_ERR NoxSelectRowIDs(NOX_DB* db, NOX_TBLDESC* desc, const NOX_WHERE* where, std::vector<std::uint16_t>* rowIDs) {
  if (!db || !desc || !rowIDs) return NOX_ERR_PARAM;
  Entries found;
  const NoxDamageWatch damage;
  if (const NOX_ERR err = BuildEntries(db, desc, where, &found); err != NOX_OK) return err;
  if (damage.Met()) return NoxDamageWatch::Fail(db);
  for (const NOX_RCDENTRY& entry : found) rowIDs->push_back(entry.rowID);
  return NOX_OK;
}

void SortResultSet(NOX_RESULTSET* resultSet, const NOX_SORTLIST* sort) {
  if (!resultSet || !resultSet->db || resultSet->records.empty() || !sort || sort->count == 0 || !sort->keys) return;
  std::vector<NOX_SORTKEY>& known = resultSet->sortKeys;
  if (sort->count <= known.size()) {
    bool sameFields = true;
    bool allSame = true;
    bool allOpposite = true;
    for (std::uint16_t i = 0; i < sort->count; ++i) {
      sameFields = sameFields && sort->keys[i].FldOrder == known[i].FldOrder;
      const bool same = sort->keys[i].direction == known[i].direction;
      allSame = allSame && same;
      allOpposite = allOpposite && !same;
    }
    if (sameFields && allSame) return;  // already in that order; the longer key list still holds
    if (sameFields && allOpposite) {
      std::reverse(resultSet->records.begin(), resultSet->records.end());
      known.assign(sort->keys, sort->keys + sort->count);
      return;
    }
  }
  NoxSortRcdEntries(resultSet->db, resultSet->records.data(), static_cast<int>(resultSet->records.size()),
                    resultSet->desc.get(), sort);
  known.assign(sort->keys, sort->keys + sort->count);
}

NOX_ERR NoxSortByValueList(NOX_RESULTSET* resultSet, std::uint16_t fldOrder, const NOX_VALUE* values, int count) {
  if (!resultSet) return NOX_ERR_PARAM;
  if (resultSet->records.empty()) return NOX_OK;
  std::vector<std::pair<int, NOX_RCDENTRY>> ranked;
  ranked.reserve(resultSet->records.size());
  for (const NOX_RCDENTRY& entry : resultSet->records) {
    NOX_VALUE value{};
    GetRcdFldValueRecalc(resultSet->db, entry.rowID, resultSet->desc.get(), fldOrder, &value);
    int rank = 0;
    while (values && rank < count && NoxCompareValue(&value, &values[rank]) != NOX_CMP_EQUAL) ++rank;
    NoxFreeValueText(&value);
    ranked.emplace_back(values ? rank : 0, entry);
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < ranked.size(); ++i) resultSet->records[i] = ranked[i].second;
  resultSet->cursor = 0;
  FetchCurrRcd(resultSet);
  return NOX_OK;
}

void FetchCurrRcd(NOX_RESULTSET* resultSet) {
  if (!resultSet) return;
  resultSet->text.clear();
  resultSet->bufferLoaded = 0;
  resultSet->recordBuffer.clear();
  if (resultSet->cursor >= resultSet->records.size()) return;
  NOX_DB* db = resultSet->db;
  CZpoContext* zpo = NoxGetContext(db);
  const std::uint16_t record = NoxRowIDToRecord(db, resultSet->records[resultSet->cursor].rowID);
  std::uint16_t size = 0;
  if (!zpo || record == 0 || zpo->zpoGetRecordSize(db->openDatabase, record, &size) != ZPO_ERR_NONE || size == 0) return;
  resultSet->recordBuffer.resize(size);
  if (zpo->zpoReadRecord(db->openDatabase, record, resultSet->recordBuffer.data(), 0, size) != ZPO_ERR_NONE) {
    resultSet->recordBuffer.clear();
    return;
  }
  resultSet->bufferLoaded = 1;
}

NOX_ERR NoxFreeResultSet(NOX_RESULTSET* resultSet) {
  if (!resultSet) return NOX_ERR_PARAM;
  delete resultSet;
  return NOX_OK;
}

NOX_ERR NoxSelect(NOX_DB* db, const char* tableName, const NOX_WHERE* where, const NOX_SORTLIST* sort,
                  NOX_RESULTSET** resultSet) {
  if (!db || !tableName || !resultSet) return NOX_ERR_PARAM;
  *resultSet = nullptr;
  NOX_TBLDESC* loaded = nullptr;
  if (const NOX_ERR err = NoxLoadTableDesc(db, tableName, &loaded); err != NOX_OK) return err;
  auto result = std::make_unique<NOX_RESULTSET>();
  result->db = db;
  result->desc.reset(loaded);
  // A clause or an order that read damaged fields took nulls for them: its rows are not the answer.
  const NoxDamageWatch damage;
  if (const NOX_ERR err = BuildEntries(db, result->desc.get(), where, &result->records); err != NOX_OK) return err;
  if (sort && sort->count > 0 && sort->keys) {
    if (IsKeyOrder(result->desc.get(), sort)) {
      result->sortKeys = KeyFieldsAscending(result->desc.get());
    } else {
      SortResultSet(result.get(), sort);
    }
  }
  if (damage.Met()) return NoxDamageWatch::Fail(db);
  result->cursor = 0;
  FetchCurrRcd(result.get());
  *resultSet = result.release();
  return NOX_OK;
}
