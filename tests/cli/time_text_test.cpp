// Times as the bar's "left" and the batch's lines show them: rounded to the second, never negative.
#include "shop/time_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MinutesText, RoundsToTheSecondAndCarriesIntoMinutes) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {
      {-3.0, "0:00"},  {0.0, "0:00"},    {0.49, "0:00"},   {0.5, "0:01"},
      {59.5, "1:00"},  {61.0, "1:01"},   {3599.4, "59:59"}, {3600.0, "60:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(shop::MinutesText(c.seconds), c.text) << c.seconds;
}

}  // namespace
