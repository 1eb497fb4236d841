/*
 * Checks that a Result holds either its value or one error text, and that `ok()` tells which.
 */
#include <gtest/gtest.h>

#include "base/result.h"

namespace tabrivo {
namespace {

TEST(Result, CarriesAValueOrOneErrorText) {
  Result<int> good = 7;
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(*good, 7);
  Result<int> bad = make_error("boom");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "boom");
}

}  // namespace
}  // namespace tabrivo
