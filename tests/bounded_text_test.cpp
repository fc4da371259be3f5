#include <gtest/gtest.h>
#include "text/bounded_text.h"
TEST(BoundedText, Placeholder) { EXPECT_EQ(SubText("ABC", 2, 40), "BC"); }
