// The ADO objects over Access files.
#include "platform/ado/Ado.h"

#include <gtest/gtest.h>

namespace {

TEST(AdoVariant, ScalarsShareOnePayloadAsTheUnionDoes) {
  const ado::Variant yes = ado::Variant::Bool(true);
  EXPECT_EQ(yes.vt, ado::VT_BOOL);
  EXPECT_EQ(yes.iVal(), -1);
  EXPECT_EQ(static_cast<std::uint16_t>(yes.iVal()), 65535);
  EXPECT_EQ(ado::Variant::R8(2.5).dblVal(), 2.5);
  EXPECT_EQ(ado::Variant::Date(36526.5).date(), 36526.5);
  EXPECT_EQ(ado::Variant::R4(1.5f).fltVal(), 1.5f);
  EXPECT_EQ(ado::Variant::I4(-70000).lVal(), -70000);
  EXPECT_EQ(ado::Variant::Cy(-12345678901234).cyVal(), -12345678901234);
}

}  // namespace
