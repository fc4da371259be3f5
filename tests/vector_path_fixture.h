// Runs a test once on each vector path of the byte search and the line
// scanner; a path that this processor or this build's target lacks skips,
// and says so.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "vectors/vector_paths.h"

namespace mirvel {

// A failing case names its path.
inline void PrintTo(VectorPath path, std::ostream* out) { *out << VectorPathName(path); }

namespace test_support {

class VectorPathTest : public ::testing::TestWithParam<VectorPath> {
protected:
    void SetUp() override
    {
        if (!ForceVectorPath(GetParam()))
            GTEST_SKIP() << "this processor (or this build's target) lacks the " << VectorPathName(GetParam())
                         << " path";
    }
    void TearDown() override { ForceVectorPath(chosen_before); }

private:
    VectorPath chosen_before = ChosenVectorPath();
};

inline std::string VectorPathTestName(const ::testing::TestParamInfo<VectorPath>& info)
{
    return std::string(VectorPathName(info.param));
}

} // namespace test_support

#define MIRVEL_ON_EVERY_VECTOR_PATH(suite)                                                                             \
    INSTANTIATE_TEST_SUITE_P(                                                                                          \
        EveryPath, suite, ::testing::ValuesIn(EveryVectorPath), ::mirvel::test_support::VectorPathTestName)

} // namespace mirvel
