#include "foundation/input_error.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ds {
namespace {

TEST(InputError, NamesFileAndLine) {
    EXPECT_EQ(InputErrorText("Beans\\A.bean", 12, "Bad value"), "Beans\\A.bean(12): Bad value");
    EXPECT_EQ(InputErrorText("x.ini", 0, "Broken"), "x.ini: Broken");
    EXPECT_THROW(ThrowInputError("f", 1, "m"), std::runtime_error);
}

} // namespace
} // namespace ds
