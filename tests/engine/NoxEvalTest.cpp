// Where clauses evaluated against stored records, and calculate and condition fields recomputed
// from their expressions.
#include <string>

#include "tests/engine/NoxEvalTestFixture.h"

namespace tv::test {
namespace {

constexpr int kID = 0, kName = 1, kWeight = 2, kScore = 5, kOk = 6;

class NoxEvalTest : public EvalTest {
 protected:
  void SetUp() override {
    EvalTest::SetUp();
    Create("Food", {{"ID", NOX_INT32, 0, 1},
                    {"Name", NOX_CHAR, 20},
                    {"Weight", NOX_DOUBLE},
                    {"Active", NOX_BOOLEAN},
                    {"Start", NOX_DATE},
                    {"Score", NOX_CALCULATE, 0, 0, NOX_KEYOPT_NONE, "Weight * 2"},
                    {"Ok", NOX_CONDITION, 0, 0, NOX_KEYOPT_NONE, "Weight > 10"}});
    ASSERT_EQ(Insert("Food", {Fld32(kID, 1), FldText(kName, NOX_CHAR, "Apple pie"), FldNumber(kWeight, NOX_DOUBLE, 12.5),
                              FldNumber(3, NOX_BOOLEAN, 1), FldNumber(4, NOX_DATE, 20050228)}),
              NOX_OK)
        << db_.errorText;
    ASSERT_EQ(Insert("Food", {Fld32(kID, 2)}), NOX_OK) << db_.errorText;
    rowA_ = RowOfKey("Food", 1);
    rowB_ = RowOfKey("Food", 2);
  }

  double Real(std::uint16_t rowID, NOX_TBLDESC* desc, int field) {
    NOX_VALUE v{};
    GetRcdFldValue(&db_, rowID, desc, field, &v);
    const double out = v.isNull ? -1.0 : v.type == NOX_FLOAT ? v.v.f32 : v.v.f64;
    NoxFreeValueText(&v);
    return out;
  }
  void SetExpression(NOX_TBLDESC* desc, int field, const std::string& text) {
    desc->fields[field].value = TextValue(desc->fields[field].Type(), text.c_str());
  }

  std::uint16_t rowA_ = 0;  // Apple pie, 12.5, active, 28 February 2005
  std::uint16_t rowB_ = 0;  // every field but the key null
};

TEST_P(NoxEvalTest, EachOperatorKindAnswersOnStoredRecordsNullsIncluded) {
  struct Case {
    const char* where;
    bool onA;
    int expected;
  };
  const Case cases[] = {
      {"Name like 'pie'", true, 1},           // substring anywhere
      {"Name like 'Pie'", true, 0},           // case counts
      {"Name like 5", true, 0},               // a number never matches
      {"Weight = 12.5", true, 1},
      {"Weight <> 12.5", true, 0},
      {"Weight > 12 and Weight < 13", true, 1},
      {"Weight >= 12.5 and Weight <= 12.5", true, 1},
      {"Weight < 12.5 or Weight > 12.5", true, 0},
      {"Weight = 5", false, 0},               // a null satisfies no comparison ...
      {"Weight <> 5", false, 1},              // ... but is unequal
      {"Weight < 5", false, 1},               // a null orders below any value
      {"Name = ''", false, 1},                // an empty text equals a null
      {"Weight is null", false, 1},
      {"Weight is not null", false, 0},
      {"Weight is not null", true, 1},
      {"not Active", true, 0},
      {"not Active", false, 1},
      {"Active and Weight > 100", true, 0},
      {"Weight > 100 or Active", true, 1},
      {"Weight * 2 = 25", true, 1},
      {"ID + 1 = 2", true, 1},
      {"ID / 0 = 0 and ID % 2 = 1", true, 1},  // a zero divisor gives 0
      {"Start = DT(20050228, 235959)", true, 1},  // a date against a date-time's date
      {"len(Name) = 9", true, 1},
      {"len(Name) = 0", false, 1},
      {"ucase(Name) = 'APPLE PIE' and Name = 'Apple pie'", true, 1},
      {"abs(-ID) = 1", true, 1},
      {"dateadd(Start, 1) = 20050301", true, 1},
      {"datespan(Start, DT(20050101,0)) = 58", true, 1},
  };
  DescPtr desc = Describe("Food");
  for (const Case& c : cases) {
    WherePtr where = Where("Food", c.where);
    ASSERT_TRUE(where) << c.where;
    EXPECT_EQ(EvalWhereOnRcd(&db_, c.onA ? rowA_ : rowB_, desc.get(), where.get(), nullptr, 0), c.expected)
        << c.where << (c.onA ? " on A" : " on B");
  }
  EXPECT_EQ(EvalWhereOnRcd(&db_, rowA_, desc.get(), nullptr, nullptr, 0), 1);  // no clause: every record
}

TEST_P(NoxEvalTest, FieldsReadIntoTheCallersSlotsAreFreedAfterTheAnswer) {
  DescPtr desc = Describe("Food");
  WherePtr where = Where("Food", "Name like 'Apple' and lcase(Name) = 'apple pie'");
  std::vector<NOX_VALUE> slots(where->fieldCount, NOX_VALUE{});
  EXPECT_EQ(EvalWhereOnRcd(&db_, rowA_, desc.get(), where.get(), slots.data(), 0), 1);
  for (const NOX_VALUE& slot : slots) EXPECT_EQ(slot.v.text, nullptr);

  // An and whose left side is false never reads the fields of its right side.
  WherePtr stops = Where("Food", "Weight > 100 and Name = 'x'");
  std::vector<NOX_VALUE> read(stops->fieldCount, NOX_VALUE{});
  EXPECT_EQ(EvalWhereOnRcd(&db_, rowA_, desc.get(), stops.get(), read.data(), 0), 0);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].type, NOX_DOUBLE);
  EXPECT_EQ(read[1].type, 0);  // never filled
}

TEST_P(NoxEvalTest, ADamagedClauseEndsFalseWithoutLoopingOrReadingPastItsArrays) {
  NOX_WHEREOP ops[2] = {};
  ops[0].code = NOX_OP_AND;  // names itself and an operation that does not exist
  ops[0].leftKind = NOX_OPERAND_OP;
  ops[0].leftIndex = 0;
  ops[0].rightKind = NOX_OPERAND_OP;
  ops[0].rightIndex = 9;
  ops[1].code = NOX_OP_EQ;  // a field slot and a constant beyond the counts
  ops[1].leftKind = NOX_OPERAND_FIELD;
  ops[1].leftIndex = 7;
  ops[1].rightKind = NOX_OPERAND_CONST;
  ops[1].rightIndex = 7;
  NOX_WHERE where{};
  where.opCount = 2;
  where.mode = NOX_WHERE_EVALUATE;
  where.ops = ops;
  DescPtr desc = Describe("Food");
  EXPECT_EQ(EvalWhereOnRcd(&db_, rowA_, desc.get(), &where, nullptr, 0), 0);
  const NOX_VALUE result = EvalWhereOp(&db_, nullptr, &where, 1);
  EXPECT_EQ(result.type, NOX_INT16);
  EXPECT_EQ(result.v.i16, 0);
  ops[1].leftIndex = 2;  // a field slot that exists, but no slots given: it reads as null
  where.fieldCount = 3;
  EXPECT_EQ(EvalWhereOp(&db_, nullptr, &where, 1).v.i16, 0);
}

TEST_P(NoxEvalTest, InsertStoresComputedFieldsAndRecalcFollowsANewExpression) {
  DescPtr desc = Describe("Food");
  EXPECT_DOUBLE_EQ(Real(rowA_, desc.get(), kScore), 25.0);
  EXPECT_EQ(Number(rowA_, desc.get(), kOk), 1);
  EXPECT_DOUBLE_EQ(Real(rowB_, desc.get(), kScore), 0.0);  // arithmetic reads a null as its payload, 0
  EXPECT_EQ(Number(rowB_, desc.get(), kOk), 0);

  SetExpression(desc.get(), kScore, "Weight + ID");
  SetExpression(desc.get(), kOk, "Name like 'pie'");
  ASSERT_EQ(RecalcFldValue(&db_, desc.get(), kScore, rowA_), NOX_OK);  // one record
  EXPECT_DOUBLE_EQ(Real(rowA_, desc.get(), kScore), 13.5);
  EXPECT_DOUBLE_EQ(Real(rowB_, desc.get(), kScore), 0.0);
  ASSERT_EQ(RecalcFldValue(&db_, desc.get(), kScore, 0), NOX_OK);  // every record
  ASSERT_EQ(RecalcFldValue(&db_, desc.get(), kOk, 0), NOX_OK);
  EXPECT_DOUBLE_EQ(Real(rowB_, desc.get(), kScore), 2.0);
  EXPECT_EQ(Number(rowA_, desc.get(), kOk), 1);
  EXPECT_EQ(Number(rowB_, desc.get(), kOk), 0);

  // A text result is stored as its truth in a condition field, never as the bits of its pointer.
  SetExpression(desc.get(), kOk, "lcase(Name)");
  ASSERT_EQ(RecalcFldValue(&db_, desc.get(), kOk, 0), NOX_OK);
  EXPECT_EQ(Number(rowA_, desc.get(), kOk), 1);
  EXPECT_EQ(Number(rowB_, desc.get(), kOk), 0);

  // An expression that does not parse leaves the records as they are.
  SetExpression(desc.get(), kScore, "Weight +* 2");
  EXPECT_EQ(RecalcFldValue(&db_, desc.get(), kScore, 0), NOX_OK);
  EXPECT_DOUBLE_EQ(Real(rowA_, desc.get(), kScore), 13.5);
  EXPECT_EQ(RecalcFldValue(&db_, desc.get(), kName, 0), NOX_ERR_PARAM);  // not a computed field
}

TEST_P(NoxEvalTest, AnExpressionOf255CharactersIsEvaluatedAndALongerOneRefused) {
  DescPtr desc = Describe("Food");
  const std::string head = "Weight";
  const std::string tail = "- 2";
  const std::string fits = head + std::string(NOX_MAX_EXPRESSION - head.size() - tail.size(), ' ') + tail;
  ASSERT_EQ(fits.size(), 255u);
  SetExpression(desc.get(), kScore, fits);
  ASSERT_EQ(RecalcFldValue(&db_, desc.get(), kScore, 0), NOX_OK);
  EXPECT_DOUBLE_EQ(Real(rowA_, desc.get(), kScore), 10.5);

  SetExpression(desc.get(), kScore, head + std::string(NOX_MAX_EXPRESSION - head.size() - tail.size(), ' ') + " + 2");
  EXPECT_EQ(RecalcFldValue(&db_, desc.get(), kScore, 0), NOX_ERR_CONDITION_SYNTAX);
  EXPECT_STREQ(db_.errorText, "Function:RecalcFldValue,Expression is longer than 255 chars!");
  EXPECT_DOUBLE_EQ(Real(rowA_, desc.get(), kScore), 10.5);  // unchanged
}

TEST_P(NoxEvalTest, RecordValuesLoadedIntoADescriptorEvaluateThere) {
  DescPtr desc = Describe("Food");
  const std::uint16_t fields[] = {kWeight, kName, kID};
  NoxGetRcdValues(&db_, rowA_, desc.get(), fields, 3);
  ASSERT_TRUE(desc->fields[kName].value);
  EXPECT_STREQ(desc->fields[kName].value->v.text, "Apple pie");
  WherePtr where = Where("Food", "Weight + ID");
  NOX_VALUE sum = EvalExprOnDesc(&db_, desc.get(), where.get());
  EXPECT_EQ(sum.type, NOX_DOUBLE);
  EXPECT_DOUBLE_EQ(sum.v.f64, 13.5);

  WherePtr upper = Where("Food", "ucase(Name)");
  NOX_VALUE text = EvalExprOnDesc(&db_, desc.get(), upper.get());  // owns a copy of its text
  EXPECT_STREQ(text.v.text, "APPLE PIE");
  EXPECT_STREQ(desc->fields[kName].value->v.text, "Apple pie");
  NoxFreeValueText(&text);

  // A field without a value block counts as null.
  WherePtr isNull = Where("Food", "Start is null");
  NOX_VALUE truth = EvalExprOnDesc(&db_, desc.get(), isNull.get());
  EXPECT_EQ(truth.v.i16, 1);
}

TEST_P(NoxEvalTest, RecalcOnATableWithoutRecordsChangesNothing) {
  Create("Empty", {{"ID", NOX_INT32, 0, 1}, {"Twice", NOX_CALCULATE, 0, 0, NOX_KEYOPT_NONE, "ID * 2"}});
  DescPtr desc = Describe("Empty");
  EXPECT_EQ(RecalcFldValue(&db_, desc.get(), 1, 0), NOX_OK);
  EXPECT_EQ(desc->IndexRowID(), 0);
}

TV_SCHEMA_TEST_SUITE(NoxEvalTest);

}  // namespace
}  // namespace tv::test
