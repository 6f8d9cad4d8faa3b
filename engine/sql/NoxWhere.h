// Condition and order texts of the engine's SQL dialect turned into the forms that selection and
// evaluation walk: the where clause NOX_WHERE (flat arrays of operations, field references and
// typed constants, a mode and, for keyed tables, a key plan over the first key field) and the
// sort list NOX_SORTLIST. The same parser reads the expressions of calculate and condition
// fields. Constant parts of a condition are folded once at parse time (NoxFold.cpp) through the
// very operators the record-by-record evaluation uses (NoxApplyOperator), so a folded clause
// answers exactly as the unfolded one would.
//
// Ownership: the caller owns what NoxParseWhereClause / ParseWhereText hand out and frees it with
// NoxFreeWhereClause; a sort list likewise with NoxFreeSortClause. Nothing that fails hands out a
// clause or a list. Expression trees live only while a text is parsed.
// Failures: result codes of engine/NoxTypes.h with the message in the handle's error text; the
// grammar messages carry no function name. Input is never trusted: nesting, tree size and the
// single-byte counts of a where clause are bounded, and what does not fit is refused with
// NOX_ERR_CONDITION_SYNTAX and "SQL Syntax Error!".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/Nox.h"
#include "engine/NoxValue.h"

struct NOX_TBLDESC;
class CNoxEnvironment;

// --- Operator codes ----------------------------------------------------------------------------

using NOX_OP = std::uint16_t;
inline constexpr NOX_OP NOX_OP_AND = 20;
inline constexpr NOX_OP NOX_OP_OR = 30;
inline constexpr NOX_OP NOX_OP_NOT = 40;
inline constexpr NOX_OP NOX_OP_ISNULL = 50;
inline constexpr NOX_OP NOX_OP_ISNOTNULL = 60;
inline constexpr NOX_OP NOX_OP_LIKE = 70;
inline constexpr NOX_OP NOX_OP_EQ = 80;
inline constexpr NOX_OP NOX_OP_NE = 90;
inline constexpr NOX_OP NOX_OP_GT = 100;
inline constexpr NOX_OP NOX_OP_GE = 110;
inline constexpr NOX_OP NOX_OP_LT = 120;
inline constexpr NOX_OP NOX_OP_LE = 130;
inline constexpr NOX_OP NOX_OP_ADD = 140;
inline constexpr NOX_OP NOX_OP_SUB = 150;
inline constexpr NOX_OP NOX_OP_MUL = 160;
inline constexpr NOX_OP NOX_OP_DIV = 170;
inline constexpr NOX_OP NOX_OP_MOD = 180;
inline constexpr NOX_OP NOX_OP_DT = 190;    // DT(date, time)
inline constexpr NOX_OP NOX_OP_FUNC = 200;  // built-in function call

// Higher binds tighter; any other code answers 0.
int NoxOpPrecedence(std::uint16_t code);

// --- Expression tree (parse time only) ---------------------------------------------------------

// Leaf kinds; kinds below 100 are constants.
inline constexpr std::uint16_t NOX_LEAF_BOOLEAN = 10;
inline constexpr std::uint16_t NOX_LEAF_INTEGER = 20;
inline constexpr std::uint16_t NOX_LEAF_REAL = 30;
inline constexpr std::uint16_t NOX_LEAF_DATETIME = 40;
inline constexpr std::uint16_t NOX_LEAF_TEXT = 50;
inline constexpr std::uint16_t NOX_LEAF_FIELD = 110;

// One node of an expression tree. A node owns its operands. A constant leaf carries its literal
// text (text literals without their quotes) and, once it has been needed, the typed value made of
// it; a leaf made by folding carries the value the operator produced, so that the where clause
// holds the evaluated value itself, not a re-reading of its text.
struct NOX_EXPRNODE {
  std::uint16_t leaf = 0;    // 1 for a leaf (operand), 0 for an operator node
  std::uint16_t weight = 0;  // leaves in the subtree; set when the tree is numbered
  NOX_EXPRNODE* parent = nullptr;
  std::uint16_t code = 0;    // NOX_OP of an operator node, leaf kind of a leaf
  std::uint16_t number = 0;  // function id (code 200); leaf: field or constant slot once numbered
  std::uint16_t value = 0;   // boolean leaf: 1 or 0; operator node: operation index once numbered
  std::unique_ptr<NOX_EXPRNODE> left;   // left (or only) operand
  std::unique_ptr<NOX_EXPRNODE> right;  // right operand; none for a one-operand operator
  std::string text;          // leaf: its text (field name, literal); empty for a boolean leaf
  bool hasConstant = false;  // constant leaf: `constant` holds its typed value
  NOX_VALUE constant{};      // owned (its text is freed with the node)

  NOX_EXPRNODE() = default;
  NOX_EXPRNODE(const NOX_EXPRNODE&) = delete;
  NOX_EXPRNODE& operator=(const NOX_EXPRNODE&) = delete;
  ~NOX_EXPRNODE();

  // Nodes freed are kept for the thread's next parse (see NoxFold.cpp).
  static void* operator new(std::size_t size);
  static void operator delete(void* node, std::size_t size);

  bool IsConstant() const { return leaf == 1 && code < 100; }
  bool IsField() const { return leaf == 1 && code == NOX_LEAF_FIELD; }
  bool IsOperator() const { return leaf == 0; }
};
using NoxExprPtr = std::unique_ptr<NOX_EXPRNODE>;

// Parses a condition text (no "where", no trailing ";", unary minus already rewritten) into a
// tree; an empty text gives no tree and 0. 4000 with the grammar's message on failure. For tests
// and for the where parser.
NOX_ERR NoxParseExprTree(NOX_DB* db, const char* text, NoxExprPtr* root);

// Rewrites every minus sign that stands where an operand is expected as a subtraction from zero
// ("x > -5" gives "x > (0-5)", "-(a + 1)" gives "(0-(a + 1))"). False for an unpaired quote or
// parenthesis or a minus sign without an operand.
bool RewriteUnaryMinus(const std::string& text, std::string* out);

// Class of a text's top level: 0 split at and / or (or a leading not), 1 split at comparisons,
// is and like, 2 an operand chain, -1 an unclosed quote.
int ClassifyCondition(std::string_view text);

// --- Constant folding (NoxFold.cpp) ------------------------------------------------------------

// Results of folding a whole tree.
inline constexpr int NOX_FOLD_KEPT = 0;          // a tree remains for the per-record evaluation
inline constexpr int NOX_FOLD_ALWAYS_FALSE = 1;
inline constexpr int NOX_FOLD_ALWAYS_TRUE = 2;

// Folds the subtree held in *slot (a parent's operand or the caller's root), whose parent is
// `parent` (none for the root). A folded node is released and its place taken by the new leaf;
// when the root itself folds to a constant, the tree is released and *out becomes 1 (always
// false) or 2 (always true); otherwise *out is left alone. Comparisons are turned so that a
// field stands on the left. 0, 4170 for constants of kinds that do not go together (message
// "[%s] and [%s],Dismatch Operators!" or "Dismatch Operators!"), or the code of a literal that
// does not read as its kind (the literal parser's message). A missing handle or node: 0.
NOX_ERR EvalCondition(NOX_DB* db, NOX_EXPRNODE* parent, NoxExprPtr* slot, int* out);

// The typed value of a constant leaf: made once, from the literal as written (boolean leaves: a
// boolean 1 or 0), and kept in the leaf. Null with the literal parser's code in *err when the
// text does not read as its kind.
const NOX_VALUE* NoxLeafValue(NOX_DB* db, NOX_EXPRNODE* leaf, NOX_ERR* err);

// The truth result of a comparison or logical operator: int16 1 or 0.
NOX_VALUE NoxTruthValue(bool truth);

// Applies one operator to operand values exactly as a where clause is evaluated against a record:
// and, or, not, is null, is not null, like, the comparisons by NoxCompareValue, the arithmetic of
// ValueAdd..ValueMod, the DT constructor and built-in function calls through `env`'s table.
// Comparisons and logical operators give int16 0 or 1; an unknown code or function int16 0.
// `right` may be null for one-operand operators and functions. The result owns nothing: for
// abs, lcase and ucase of a text it borrows the operand's text, so it must not outlive it.
void NoxApplyOperator(CNoxEnvironment* env, std::uint16_t code, std::uint16_t functionID,
                      const NOX_VALUE* left, const NOX_VALUE* right, NOX_VALUE* result);

// How deeply a condition may nest, counted at every point of its text: the parentheses open
// there, plus the not operators that take that point as part of their operand. Deeper texts are
// refused with NOX_ERR_CONDITION_SYNTAX before any of them is parsed.
inline constexpr int NOX_WHERE_MAX_NESTING = 32;

// --- Where clause ------------------------------------------------------------------------------

inline constexpr std::uint8_t NOX_WHERE_ALL = 1;       // every row matches
inline constexpr std::uint8_t NOX_WHERE_NONE = 2;      // no row matches
inline constexpr std::uint8_t NOX_WHERE_KEYPLAN = 3;   // answer through the key plan
inline constexpr std::uint8_t NOX_WHERE_EVALUATE = 4;  // evaluate operation 0 for every row

// Operand kinds of an operation.
inline constexpr std::uint8_t NOX_OPERAND_NONE = 0;
inline constexpr std::uint8_t NOX_OPERAND_OP = 1;     // index of an operation
inline constexpr std::uint8_t NOX_OPERAND_FIELD = 2;  // index into the field array
inline constexpr std::uint8_t NOX_OPERAND_CONST = 3;  // index into the constant array

struct NOX_WHEREOP {
  std::uint16_t reserved = 0;
  std::uint16_t code = 0;        // NOX_OP
  std::int16_t functionID = 0;   // code 200 only
  std::uint8_t leftKind = 0;
  std::uint8_t rightKind = 0;
  std::uint8_t leftIndex = 0;
  std::uint8_t rightIndex = 0;
};

inline constexpr std::uint16_t NOX_PLAN_COMPARE = 1;  // first key field compared with a constant
inline constexpr std::uint16_t NOX_PLAN_COMBINE = 2;  // and / or of two sides

// One node of a key plan. In a combine node an index of -1 means the sub-plan on that side
// applies; a non-negative index names that side's operand, which is tested row by row.
struct NOX_KEYPLAN {
  std::uint16_t kind = 0;
  std::uint16_t code = 0;         // operator
  std::uint16_t opIndex = 0;      // compare node: the comparison's operation
  std::int16_t leftIndex = -1;
  std::int16_t rightIndex = -1;
  NOX_KEYPLAN* left = nullptr;    // owned
  NOX_KEYPLAN* right = nullptr;   // owned
};

struct NOX_WHERE {
  std::uint8_t opCount = 0;
  std::uint8_t fieldCount = 0;
  std::uint8_t constCount = 0;
  std::uint8_t mode = 0;
  NOX_KEYPLAN* keyPlan = nullptr;      // mode 3 only
  NOX_WHEREOP* ops = nullptr;          // operation 0 is the root of the condition
  std::uint16_t* fields = nullptr;     // FldOrder per field slot
  NOX_VALUE* constants = nullptr;      // per constant slot, texts owned
};

// Parses the condition `text` over table `tableName` (may be bracketed, at most 47 characters).
// A missing or blank text gives no clause (*where null) and 0: every row. The text is not changed.
NOX_ERR NoxParseWhereClause(NOX_DB* db, const char* tableName, const char* text, NOX_WHERE** where);
// The same over a descriptor the caller holds (schema checks, computed fields).
NOX_ERR ParseWhereText(NOX_DB* db, const NOX_TBLDESC* table, const char* text, NOX_WHERE** where);
// Frees the arrays, the constants' texts, the key plan and the clause; accepts null. Answers 0.
NOX_ERR NoxFreeWhereClause(NOX_WHERE* where);

// The expression check of computed fields at create and alter: 0 when `text`
// parses over `table`; *usesField (when given) tells whether the clause reads field `fieldOrder`.
NOX_ERR NoxCheckConditionText(NOX_DB* db, NOX_TBLDESC* table, const char* text, int fieldOrder,
                              bool* usesField);

// --- Sort list ---------------------------------------------------------------------------------

inline constexpr std::uint16_t NOX_SORT_ASC = 10;
inline constexpr std::uint16_t NOX_SORT_DESC = 20;

struct NOX_SORTKEY {
  std::uint16_t FldOrder = 0;
  std::uint16_t direction = NOX_SORT_ASC;
};

// `keys` is an array of `count` entries made with new[]; NoxFreeSortClause frees it and the list.
struct NOX_SORTLIST {
  std::uint16_t count = 0;
  NOX_SORTKEY* keys = nullptr;
};

// Parses an order text ("SumyDate desc", "ID asc, Name desc", "ID,Name") over table `tableName`.
// A missing or blank text gives no list and 0. The text is not changed.
NOX_ERR NoxParseSortClause(NOX_DB* db, const char* tableName, const char* text, NOX_SORTLIST** list);
// Accepts null. Answers 0.
NOX_ERR NoxFreeSortClause(NOX_SORTLIST* list);
