/*
 * Checks how the where-clause parser folds constant parts, and what the operators answer for null
 * or mixed operands. The WhereTest cases mostly compare the short string that Parse returns, which
 * holds either the fold result or the error. One test goes lower: it builds the tree with
 * NoxParseExprTree, folds it with EvalCondition and inspects the leaves that remain. The last test
 * calls NoxApplyOperator directly and needs no database.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/NoxValue.h"
#include "engine/sql/NoxFunctions.h"
#include "engine/sql/NoxWhere.h"
#include "tests/engine/sql/NoxWhereTestFixture.h"

namespace {

using tv::test::WhereTest;

// The expected string is all that Parse returns, either the mode or the error number followed by
// the message.
struct Case {
  const char* text;
  const char* expected;
};

// Constant conditions fold to a clause that matches every row (mode 1) or none (mode 2), with the
// answer the evaluation of each record would give.
TEST_F(WhereTest, ConstantConditionsFoldAsTheEvaluationAnswers) {
  // A value standing alone counts by its truth: 0, an empty text and the text 'Null' are false,
  // while 'x' is true. The cut for reals lies between 0.00000009, which is false, and 0.0000001,
  // which is true. When one DT has date 0 only the times count, so 12:00:00 is later than 11:00:00
  // whatever the other date. 2147483647 + 1 wraps to a negative number.
  const Case cases[] = {
      {"1 and 1", "mode=1"},
      {"1 and 0", "mode=2"},
      {"0 or 'x'", "mode=1"},
      {"'Null' or 0", "mode=2"},
      {"'' or 0", "mode=2"},
      {"not 0", "mode=1"},
      {"not 'abc'", "mode=2"},
      {"'abc' is not null", "mode=1"},
      {"'' is null", "mode=1"},
      {"'null' is null", "mode=2"},  // a quoted null is a text, as in an insert
      {"0 is null", "mode=2"},  // a number is never null when a record is evaluated
      {"true = 1", "mode=1"},
      {"1 = true", "mode=1"},
      {"2.5 = false", "mode=2"},
      {"true <> true", "mode=2"},
      {"true <> 'abc'", "mode=2"},
      {"false < true", "mode=1"},
      // Reals compare with the evaluation's relative tolerance, integers widened.
      {"2.00000001 = 2.0", "mode=1"},
      {"2 = 2.00000001", "mode=1"},
      {"2 = 2.001", "mode=2"},
      {"2 < 2.001", "mode=1"},
      {"'abc' < 'abd'", "mode=1"},
      {"'B' < 'a'", "mode=1"},
      // Arithmetic: integer division truncates, a zero divisor gives 0, 32 bits wrap.
      {"7 / 2 = 3", "mode=1"},
      {"-7 / 2 = -3", "mode=1"},
      {"7 / 2.0 = 3.5", "mode=1"},
      {"7 % 0", "mode=2"},
      {"-7 % 3 = -1", "mode=1"},
      {"7 / 0 = 0", "mode=1"},
      {"2147483647 + 1 < 0", "mode=1"},
      {"1 + true", "mode=1"},
      {"2 * 3 - 6", "mode=2"},
      {"'abc' like 'b'", "mode=1"},
      {"'abc' like 'B'", "mode=2"},
      {"123 like 2", "mode=2"},  // like reads texts only
      {"DT(20050102, 0) > DT(20050101, 235959)", "mode=1"},
      {"DT(0, 120000) > DT(20050101, 110000)", "mode=1"},
      {"DT(20050101, 120000) = DT(20050101, 120000)", "mode=1"},
      {"0.0000001", "mode=1"},
      {"0.00000009", "mode=2"},
      // A false left side of an and decides without the right side.
      {"0 and 'a' = 5", "mode=2"},
      {"1 or 'a' = 5", "mode=1"},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.text), c.expected) << c.text;
}

TEST_F(WhereTest, ConstantFunctionCallsFold) {
  // Without the function table these calls cannot be evaluated, so the test is skipped and not
  // failed.
  if (!HasFunctions()) GTEST_SKIP() << "the environment has no built-in function table";
  // The date cases cross a month and a year end: from 2005-02-28 to 2005-03-01 is one day, as 2005
  // has no leap day.
  const Case cases[] = {
      {"abs(0)", "mode=2"},
      {"abs(-3) = 3", "mode=1"},
      {"len('ab')", "mode=1"},
      {"len('ab') = 2", "mode=1"},
      {"len(12345) = 0", "mode=1"},  // len counts the characters of texts only
      {"len('') = 0", "mode=1"},
      {"ucase('abc') = 'ABC'", "mode=1"},
      {"lcase('AbC') = 'abc'", "mode=1"},
      {"sqrt(16) = 4", "mode=1"},
      {"pow(2, 10) = 1024", "mode=1"},
      {"datespan(DT(20050301,0), DT(20050228,0)) = 1", "mode=1"},
      {"dateadd(DT(20041231,0), 1) = DT(20050101,0)", "mode=1"},
      {"dateadd(20050228, 1) = 0", "mode=1"},  // not a date: the call keeps its 0
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.text), c.expected) << c.text;
}

// Constants of unlike types stop the parse instead of folding to false. Order matters: 'abc' = 5
// or 1 fails because its left side is evaluated first, whereas 1 or 'a' = 5 folds above because
// the left side already decides.
TEST_F(WhereTest, MismatchedConstantsFailTheParse) {
  // The messages quote the operands' leaf texts. A DT leaf therefore shows its trailing blank, and
  // true - 1 names no operands, as a boolean leaf has no text.
  const Case cases[] = {
      {"'abc' = 5", "error 4000: [abc] and [5],Dismatch Operators!"},
      {"Height = 1 + 'x'", "error 4000: [1] and [x],Dismatch Operators!"},
      {"true - 1", "error 4000: Dismatch Operators!"},
      {"ID = 7 % 2.5", "error 4000: [7] and [2.5],Dismatch Operators!"},
      {"'a' * 2 > 1", "error 4000: [a] and [2],Dismatch Operators!"},
      {"DT(20050101, 'x') > Start", "error 4000: [20050101] and [x],Dismatch Operators!"},
      {"DT(20050101, 0) = 5", "error 4000: [DT(20050101, 0) ] and [5],Dismatch Operators!"},
      {"'abc' = 5 or 1", "error 4000: [abc] and [5],Dismatch Operators!"},
      {"Height < 2 + 1.2.3", "error 4000: Unrecognized Value Describer [1.2.3]!"},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.text), c.expected) << c.text;
}

// Folded leaves carry the texts of their results: integers plainly, reals with 8 decimals, DT
// results with "DT(%ld, %ld) ".
TEST_F(WhereTest, FoldedLeavesOfATreeThatStays) {
  const struct {
    const char* text;
    // The operator expected at the root after folding. For 7 >= Height it is NOX_OP_LE, because
    // the sides are swapped to put the field on the left.
    std::uint16_t rootCode;
    std::uint16_t kind;
    const char* leafText;
  } cases[] = {
      {"Weight > 7 / 2.0", NOX_OP_GT, NOX_LEAF_REAL, "3.50000000"},
      {"Height = 7 / 2", NOX_OP_EQ, NOX_LEAF_INTEGER, "3"},
      {"Height = 2 - 9", NOX_OP_EQ, NOX_LEAF_INTEGER, "-7"},
      {"Start > DT(20050101, 120000)", NOX_OP_GT, NOX_LEAF_DATETIME, "DT(20050101, 120000) "},
      {"Active = (1 < 2)", NOX_OP_EQ, NOX_LEAF_BOOLEAN, ""},
      {"7 >= Height", NOX_OP_LE, NOX_LEAF_INTEGER, "7"},
  };
  for (const auto& c : cases) {
    NoxExprPtr root;
    ASSERT_EQ(NoxParseExprTree(&db_, c.text, &root), NOX_OK) << c.text << ": " << db_.errorText;
    int out = NOX_FOLD_KEPT;
    ASSERT_EQ(EvalCondition(&db_, nullptr, &root, &out), NOX_OK) << c.text;
    EXPECT_EQ(out, NOX_FOLD_KEPT) << c.text;
    // Stops before the children are dereferenced; a condition folded away completely would leave
    // none to look at.
    ASSERT_TRUE(root && root->left && root->right) << c.text;
    EXPECT_EQ(root->code, c.rootCode) << c.text;
    EXPECT_TRUE(root->left->IsField()) << c.text;
    EXPECT_EQ(root->right->code, c.kind) << c.text;
    EXPECT_EQ(root->right->text, c.leafText) << c.text;
    // The folded leaf takes the place of a subtree such as 7 / 2.0, so its parent link has to
    // point to the root again.
    EXPECT_EQ(root->right->parent, root.get()) << c.text;
  }
}

// Null, missing and mixed operands must give a plain 0 or 1 of type NOX_INT16. Text against number
// counts as unequal but has no order, so both greater and less-or-equal answer 0, and neither may
// be derived by negating the other.
TEST(ApplyOperator, TextOperatorsTolerateNullTexts) {
  NOX_VALUE text{};
  ASSERT_TRUE(NoxSetValueText(&text, NOX_CHAR, "abc", 3));
  NOX_VALUE nullText{};
  nullText.type = NOX_CHAR;
  // Flagged as null and given no text, so an operator that reads the text without a check would
  // follow a null pointer.
  nullText.isNull = 1;
  NOX_VALUE number{};
  number.type = NOX_INT32;
  number.v.i32 = 7;
  const struct {
    std::uint16_t code;
    const NOX_VALUE* left;
    const NOX_VALUE* right;
    int truth;
  } cases[] = {
      {NOX_OP_LIKE, &text, &nullText, 0}, {NOX_OP_LIKE, &nullText, &text, 0}, {NOX_OP_LIKE, &text, &number, 0},
      {NOX_OP_LIKE, &text, &text, 1},     {NOX_OP_ISNULL, &nullText, nullptr, 1}, {NOX_OP_ISNULL, nullptr, nullptr, 1},
      {NOX_OP_ISNOTNULL, &number, nullptr, 1}, {NOX_OP_EQ, &nullText, nullptr, 1}, {NOX_OP_NE, &text, &number, 1},
      {NOX_OP_GT, &text, &number, 0},     {NOX_OP_LE, &text, &number, 0},
  };
  for (const auto& c : cases) {
    NOX_VALUE result{};
    NoxApplyOperator(nullptr, c.code, 0, c.left, c.right, &result);
    EXPECT_EQ(result.type, NOX_INT16) << c.code;
    EXPECT_EQ(result.v.i16, c.truth) << c.code;
  }
  NOX_VALUE result{};
  // Without an environment the call cannot reach the function, so the result is 0 and not the 3
  // that the length of abc would give.
  NoxApplyOperator(nullptr, NOX_OP_FUNC, NOX_FUNC_LEN, &text, nullptr, &result);  // no environment
  EXPECT_EQ(result.type, NOX_INT16);
  EXPECT_EQ(result.v.i16, 0);
  // The text set by NoxSetValueText is released by hand; the other values hold no text.
  NoxFreeValueText(&text);
}

}  // namespace
