// Every test starts with nothing reported: the program says each line once per
// process, and a test that expects a line must not find it said by another test
// that ran before it in the same process.
#pragma once

#include <gtest/gtest.h>

#include "platform/report.h"

namespace test_support {

class FreshReports : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { platform::ForgetReports(); }
};

inline const bool kFreshReportsListening = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new FreshReports);
    return true;
}();

}  // namespace test_support
