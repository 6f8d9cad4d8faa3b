// A fresh memory database for the statement parser tests, with helpers that run a parser on a
// copy of a statement (the parsers change their text) and create tables from create statements.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "engine/NoxStatements.h"
#include "engine/sql/NoxCreateParse.h"
#include "tests/engine/NoxSchemaTestFixture.h"

namespace tv::test {

class StatementTest : public SchemaTest {
 protected:
  // Parses a copy of `sql`; the descriptor lands in *out (null on failure).
  NOX_ERR ParseCreate(const std::string& sql, DescPtr* out) {
    std::string text = sql;
    NOX_TBLDESC* desc = nullptr;
    const NOX_ERR err = NoxParseCreateTable(&db_, text.data(), &desc);
    out->reset(desc);
    return err;
  }

  // Creates the table a create statement describes.
  void Create(const std::string& sql) {
    DescPtr desc;
    ASSERT_EQ(ParseCreate(sql, &desc), NOX_OK) << sql << ": " << db_.errorText;
    ASSERT_EQ(NoxCreateTable(&db_, desc.get()), NOX_OK) << sql << ": " << db_.errorText;
  }

  // Puts a known text into the error text, to show that a failure wrote none.
  void MarkErrorText() { NoxSetError(&db_, "untouched"); }
};

// The parsers do not depend on byte order or medium: one database kind is enough.
#define TV_STATEMENT_TEST_SUITE(suite)                                                               \
  INSTANTIATE_TEST_SUITE_P(MemoryDatabase, suite,                                                    \
                           ::testing::Values(std::make_tuple(false, NOX_KIND_MEMORY)),               \
                           ::tv::test::SchemaTestName)

}  // namespace tv::test
