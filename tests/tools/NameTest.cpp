/*
 * Checks that equal texts are kept once in a ReferenceList, so that an address or a number can
 * stand for the text. The tests take an address and a number early, add thousands of texts, and
 * then look both up again. Name builds on this idea: equal texts give equal names, while the order
 * follows the text.
 */
#include "tools/Name.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace ostrel {
namespace {

TEST(NameTest, EqualTextsShareOneCopy) {
    ReferenceList list;
    const std::string& a = list.getReference("growthpoint");
    // The argument is put together at run time, so an equal address can only come from comparing
    // contents.
    EXPECT_EQ(&list.getReference(std::string("growth") + "point"), &a);
    EXPECT_EQ(list.getPointer("growthpoint"), &a);
    EXPECT_NE(list.getPointer("growthpoint "), &a);
    EXPECT_EQ(list.getReference(""), "");
    EXPECT_EQ(list.getPointer(""), list.getPointer(""));

    // Addresses survive the growth of the list.
    for (int i = 0; i < 5000; ++i) list.getReference("dataPoint" + std::to_string(i));
    EXPECT_EQ(list.getPointer("growthpoint"), &a);
    EXPECT_EQ(a, "growthpoint");
    EXPECT_EQ(*list.getPointer("dataPoint1234"), "dataPoint1234");
    // So do numbers, and each gives its own text back.
    const std::uint32_t number = list.numberOf("growthpoint");
    for (int i = 5000; i < 20000; ++i) list.getReference("dataPoint" + std::to_string(i));
    EXPECT_EQ(list.numberOf("growthpoint"), number);
    EXPECT_EQ(&list.textOf(number), &a);
    EXPECT_EQ(list.textOf(list.numberOf("dataPoint17")), "dataPoint17");
    EXPECT_NE(list.numberOf("dataPoint17"), list.numberOf("dataPoint18"));
}

TEST(NameTest, NamesCompareByAddressAndOrderByText) {
    EXPECT_EQ(Name("rootDiameter"), Name(std::string("rootDiameter")));
    EXPECT_FALSE(Name("a") == Name("b"));
    EXPECT_TRUE(Name("a") < Name("b"));
    // Capitals sort before small letters, as in plain byte order.
    EXPECT_TRUE(Name("Z") < Name("a"));
    EXPECT_TRUE(Name("ab") < Name("abc"));
}

}  // namespace
}  // namespace ostrel
