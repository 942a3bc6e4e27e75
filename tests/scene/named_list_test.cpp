#include "scene/named_list.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(NamedList, LookupIgnoresCaseAndReturnsTheFirstMatch) {
    int a = 1, b = 2, c = 3;
    NamedList<int> list;
    list.Append("Camera01", &a);
    list.Append("Box", &b);
    list.Append("CAMERA01", &c);
    EXPECT_EQ(list.Find("camera01"), &a);
    EXPECT_EQ(list.Find("bOX"), &b);
    EXPECT_EQ(list.Find("Camera0"), nullptr);
    EXPECT_EQ(list.Find("Camera011"), nullptr);
}

TEST(NamedList, IndexWalksInInsertionOrderAndEndsWithNone) {
    int a = 1, b = 2;
    NamedList<int> list;
    list.Append("z", &a);
    list.Append("a", &b);
    EXPECT_EQ(list.Count(), 2u);
    EXPECT_EQ(list.At(0), &a);
    EXPECT_EQ(list.At(1), &b);
    EXPECT_EQ(list.At(2), nullptr);
    EXPECT_STREQ(list.NameAt(1), "a");
    ASSERT_NE(list.Head(), nullptr);
    EXPECT_EQ(list.Head()->next->previous, list.Head());
}

TEST(NamedList, NamesOverSeventyNineCharactersAreCut) {
    int a = 1;
    const std::string longName(100, 'n');
    NamedList<int> list;
    list.Append(longName.c_str(), &a);
    EXPECT_EQ(std::string(list.NameAt(0)), std::string(79, 'n'));
    EXPECT_EQ(list.Find(std::string(79, 'N').c_str()), &a);
}

TEST(NamedList, DeleteAllDeletesTheThings) {
    NamedList<std::string> list;
    list.Append("one", new std::string("1"));
    list.Append("two", new std::string("2"));
    list.DeleteAll();  // a leak here fails the leak-checking build
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(list.Head(), nullptr);
}

}  // namespace
