// Shared ground of the where-clause and folding tests: a handle on an environment, an in-memory
// table descriptor to parse against, and a compact text form of a parsed where clause so that a
// table of cases can state mode, operations, fields, constants and key plan in one line.
#pragma once

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/Nox.h"
#include "engine/NoxEnvironment.h"
#include "engine/NoxSchema.h"
#include "engine/sql/NoxWhere.h"

namespace tv::test {

struct WhereDeleter {
  void operator()(NOX_WHERE* where) const { NoxFreeWhereClause(where); }
};
using WherePtr = std::unique_ptr<NOX_WHERE, WhereDeleter>;

// Food(ID int32 key, Name char(40), Weight double, Active boolean, Start date, Height int32).
inline std::unique_ptr<NOX_TBLDESC> MakeFoodTable(std::uint16_t records) {
  struct FieldDef {
    const char* name;
    NOX_TYPE type;
    std::uint8_t length;
    std::uint8_t keyLevel;
  };
  static constexpr FieldDef kFields[] = {{"ID", NOX_INT32, 0, 1},       {"Name", NOX_CHAR, 40, 0},
                                     {"Weight", NOX_DOUBLE, 0, 0},  {"Active", NOX_BOOLEAN, 0, 0},
                                     {"Start", NOX_DATE, 0, 0},     {"Height", NOX_INT32, 0, 0}};
  auto table = std::make_unique<NOX_TBLDESC>();
  table->SetName("Food");
  table->SetFieldCount(static_cast<std::uint8_t>(std::size(kFields)));
  table->SetKeyCount(1);
  table->SetRecordCount(records);
  table->fields.resize(std::size(kFields));
  for (std::size_t i = 0; i < std::size(kFields); ++i) {
    NOX_FLDDESC& field = table->fields[i];
    field.SetName(kFields[i].name);
    field.SetType(kFields[i].type);
    field.SetLength(kFields[i].length);
    field.SetFldOrder(static_cast<std::uint8_t>(i));
    field.SetKeyLevel(kFields[i].keyLevel);
  }
  return table;
}

inline std::string ShowOperand(std::uint8_t kind, std::uint8_t index) {
  static const char kKinds[] = {'-', 'O', 'F', 'C'};
  if (kind == NOX_OPERAND_NONE) return "-";
  return std::string(1, kind < 4 ? kKinds[kind] : '?') + std::to_string(index);
}

inline std::string ShowValue(const NOX_VALUE& v) {
  char text[96] = {};
  if (v.isNull) {
    std::snprintf(text, sizeof text, "null%u", static_cast<unsigned>(v.type));
    return text;
  }
  switch (v.type) {
    case NOX_BOOLEAN: std::snprintf(text, sizeof text, "bool:%u", static_cast<unsigned>(v.v.u16)); break;
    case NOX_INT16: std::snprintf(text, sizeof text, "i16:%d", static_cast<int>(v.v.i16)); break;
    case NOX_INT32: std::snprintf(text, sizeof text, "i32:%" PRId32, v.v.i32); break;
    case NOX_UINT32: std::snprintf(text, sizeof text, "u32:%" PRIu32, v.v.u32); break;
    case NOX_DOUBLE: std::snprintf(text, sizeof text, "dbl:%g", v.v.f64); break;
    case NOX_DATETIME:
      std::snprintf(text, sizeof text, "dt:%" PRIu32 ",%" PRIu32, v.v.dt.date, v.v.dt.time);
      break;
    case NOX_CHAR: return std::string("chr:") + (v.v.text ? v.v.text : "<none>");
    default: std::snprintf(text, sizeof text, "type%u", static_cast<unsigned>(v.type)); break;
  }
  return text;
}

inline std::string ShowPlan(const NOX_KEYPLAN* plan) {
  if (!plan) return "none";
  if (plan->kind == NOX_PLAN_COMPARE) return std::to_string(plan->code) + "@" + std::to_string(plan->opIndex);
  const auto side = [](std::int16_t index, const NOX_KEYPLAN* sub) {
    return index < 0 ? ShowPlan(sub) : "#" + std::to_string(index);
  };
  return std::to_string(plan->code) + "(" + side(plan->leftIndex, plan->left) + "," +
         side(plan->rightIndex, plan->right) + ")";
}

// "mode=4 ops=[80(F0,C0)] fields=[0] consts=[i32:5]"; functions show as 200#id, a key plan is
// appended as " plan=...".
inline std::string ShowWhere(const NOX_WHERE* where) {
  if (!where) return "none";
  std::string out = "mode=" + std::to_string(where->mode);
  if (where->mode == NOX_WHERE_ALL || where->mode == NOX_WHERE_NONE) return out;
  out += " ops=[";
  for (int i = 0; i < where->opCount; ++i) {
    const NOX_WHEREOP& op = where->ops[i];
    if (i) out += " ";
    out += std::to_string(op.code);
    if (op.code == NOX_OP_FUNC) out += "#" + std::to_string(op.functionID);
    out += "(" + ShowOperand(op.leftKind, op.leftIndex) + "," + ShowOperand(op.rightKind, op.rightIndex) + ")";
  }
  out += "] fields=[";
  for (int i = 0; i < where->fieldCount; ++i) out += (i ? "," : "") + std::to_string(where->fields[i]);
  out += "] consts=[";
  for (int i = 0; i < where->constCount; ++i) out += (i ? "," : "") + ShowValue(where->constants[i]);
  out += "]";
  if (where->keyPlan) out += " plan=" + ShowPlan(where->keyPlan);
  return out;
}

class WhereTest : public ::testing::Test {
 protected:
  void SetUp() override { db_.environment = &env_; }

  // The built-in function table reaches the parser through the environment.
  bool HasFunctions() const { return env_.GetFunctionTable() != nullptr; }

  // Parses `text` over Food holding `records` records; the clause's form, or "error <code>: <message>".
  std::string Parse(const char* text, std::uint16_t records = 0) {
    auto table = MakeFoodTable(records);
    NOX_WHERE* raw = nullptr;
    db_.errorText[0] = '\0';
    const NOX_ERR err = ParseWhereText(&db_, table.get(), text, &raw);
    WherePtr where(raw);
    if (err != NOX_OK) {
      EXPECT_EQ(raw, nullptr) << "a failed parse handed out a clause";
      return "error " + std::to_string(err) + ": " + db_.errorText;
    }
    return ShowWhere(where.get());
  }

  CNoxEnvironment env_{"Trimvantage", NoxFourCC("V318"), false};
  NOX_DB db_{};
};

}  // namespace tv::test
