// The one dispatch of the vector kernels: the path a name asks for, taken
// only where the processor has it, and every table of kernels filled again
// when a test forces another path.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "test_support.h"
#include "vectors/vector_kernels.h"
#include "vectors/vector_paths.h"

namespace mirvel {

namespace {

using namespace test_support;

// The path taken without a name: the first of these the processor has.
VectorPath Quickest()
{
    for (VectorPath path : {VectorPath::Avx2, VectorPath::Sse2, VectorPath::Neon}) {
        if (VectorPathAvailable(path))
            return path;
    }
    return VectorPath::Words;
}

TEST(VectorDispatch, ANamedPathIsTakenOnlyWhereTheProcessorHasIt)
{
    EXPECT_EQ(PathNamed(nullptr), Quickest());
    EXPECT_EQ(PathNamed(""), Quickest());
    EXPECT_EQ(PathNamed("avx1024"), Quickest());
    EXPECT_EQ(PathNamed("AVX2"), Quickest()) << "names are the lower-case ones";
    EXPECT_EQ(PathNamed("words"), VectorPath::Words);
    for (VectorPath path : EveryVectorPath) {
        const std::string name(VectorPathName(path));
        EXPECT_EQ(PathNamed(name.c_str()), VectorPathAvailable(path) ? path : Quickest()) << name;
    }
}

TEST(VectorDispatch, ForcingAPathFillsTheTablesAgain)
{
    const VectorPath before = ChosenVectorPath();
    std::set<const void*> builds;
    std::size_t available = 0;
    for (VectorPath path : EveryVectorPath) {
        if (!VectorPathAvailable(path)) {
            const auto* kept = reinterpret_cast<const void*>(vector_kernels.line_run_length);
            EXPECT_FALSE(ForceVectorPath(path)) << VectorPathName(path);
            EXPECT_EQ(reinterpret_cast<const void*>(vector_kernels.line_run_length), kept) << VectorPathName(path);
            continue;
        }
        ++available;
        ASSERT_TRUE(ForceVectorPath(path)) << VectorPathName(path);
        EXPECT_EQ(ChosenVectorPath(), path);
        builds.insert(reinterpret_cast<const void*>(vector_kernels.line_run_length));
    }
    // Each path its own build of the kernel.
    EXPECT_EQ(builds.size(), available);
    ASSERT_TRUE(ForceVectorPath(before));
}

// Whatever MIRVEL_FIND_VECTORS names, a path the processor lacks or none
// at all, mirvel-find gives the same answers.
TEST(VectorDispatch, EveryNameGivesTheSameAnswers)
{
    TemporaryDirectory directory;
    const std::string catalogue = directory / "afu.txt";
    std::string text;
    for (int i = 0; i < 300; ++i) {
        text += "0012 A" + std::to_string(i) + ".TXT" +
            std::string(i < 10 ? 7
                    : i < 100  ? 6
                               : 5,
                ' ') +
            "QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMS" + (i % 7 == 0 ? "Bahndaten Zephyrine" : "Keplerdaten") + "\r\n";
    }
    text += "----- Do 05.08.93 -----\r\n";
    WriteBytes(catalogue, text);
    const auto answer = [&](const std::string& named) {
        std::vector<std::string> environment;
        if (!named.empty())
            environment = {"MIRVEL_FIND_VECTORS=" + named};
        ProcessResult result = RunMirvelFind({"-c", catalogue, "zephyrine"}, "", environment);
        EXPECT_EQ(result.exit_status, 0) << named << ": " << result.errors;
        return result.output;
    };
    const std::string expected = answer("");
    EXPECT_EQ(static_cast<int>(std::count(expected.begin(), expected.end(), '\n')), 1 + 43);
    for (const char* named : {"words", "sse2", "avx2", "avx512", "neon", "avx1024"})
        EXPECT_EQ(answer(named), expected) << named;
}

} // namespace

} // namespace mirvel
