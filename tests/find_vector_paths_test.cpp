// mirvel-find on each way of searching bytes, chosen by MIRVEL_FIND_VECTORS
// as a user (or the benchmark) chooses it: every path gives the same
// answer on bytes that differ from a line end only in their highest bit,
// and a path the processor lacks is never taken, however it is named.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace mirvel {

namespace {

using namespace test_support;

// The names MIRVEL_FIND_VECTORS takes; a processor has some of them.
const std::vector<std::string> PathNames = {"words", "sse2", "avx2", "avx512", "neon"};

// "E0.TXT" and so on, the name of entry i.
std::string NameOf(int i)
{
    std::string name = "E";
    name += std::to_string(i);
    return name + ".TXT";
}

// Eight mail entries with LF line ends, each subject ending in an è (0x8A
// in the catalogue, an LF but for bit 7) and one more byte each, so that
// the è stands at every place of an 8-byte word beside an LF; è also in
// the middle of every subject.
std::string EGraveCatalogue()
{
    std::string text;
    for (int i = 0; i < 8; ++i) {
        text += "0001 " + NameOf(i) + "       QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMS";
        text += "Bahn\x8A"
                "daten " +
            std::string(static_cast<std::size_t>(i), 'x') + "\x8A\n";
    }
    return text + "----- Do 05.08.93 -----\n";
}

// The subjects and names, as the TSV answer gives them.
std::string ExpectedSubjects()
{
    std::string rows;
    for (int i = 0; i < 8; ++i)
        rows += NameOf(i) +
            " Bahn\xC3\xA8"
            "daten " +
            std::string(static_cast<std::size_t>(i), 'x') + "\xC3\xA8\n";
    return rows;
}

TEST(FindVectorPaths, EveryPathFindsEverySubjectWithAnEGraveBesideALineEnd)
{
    TemporaryDirectory directory;
    const std::string catalogue = directory / "afu.txt";
    WriteBytes(catalogue, EGraveCatalogue());
    const std::vector<std::vector<std::string>> queries = {{}, {"Bahndaten"}, {"--subject", "\xC3\xA8"},
        {"--subject", "daten"},
        {"\xC3\xA8"
         "daten"},
        {"x\xC3\xA8"}};
    for (const std::string& path : PathNames) {
        for (const auto& query : queries) {
            std::vector<std::string> arguments = {"-c", catalogue, "--format", "tsv"};
            arguments.insert(arguments.end(), query.begin(), query.end());
            ProcessResult shown = RunMirvelFind(arguments, "", {"MIRVEL_FIND_VECTORS=" + path});
            std::string context = path + (query.empty() ? std::string() : " " + query.back());
            std::string expected = ExpectedSubjects();
            if (!query.empty() && query.back() == "x\xC3\xA8")
                expected = expected.substr(expected.find('\n') + 1); // E0 has no x
            if (!query.empty() && query.back() == "Bahndaten")
                expected.clear(); // the è stands between
            EXPECT_EQ(shown.exit_status, expected.empty() ? 1 : 0) << context << ": " << shown.errors;
            EXPECT_EQ(TsvColumns(shown.output, {"name", "subject"}), expected) << context;
        }
    }
}

TEST(FindVectorPaths, APathTheProcessorLacksIsNotTakenThoughItIsNamed)
{
    TemporaryDirectory directory;
    const std::string catalogue = directory / "afu.txt";
    WriteBytes(catalogue, EGraveCatalogue());
    const std::vector<std::string> query = {"-c", catalogue, "--format", "tsv", "--subject", "x\xC3\xA8"};
    const std::string answer = RunMirvelFind(query).output;
    ASSERT_NE(answer, "");
    // Here: every name, those of another processor's paths included, and
    // names of no path at all.
    for (const char* path : {"words", "sse2", "avx2", "avx512", "neon", "", "AVX2", "mmx"}) {
        ProcessResult shown = RunMirvelFind(query, "", {std::string("MIRVEL_FIND_VECTORS=") + path});
        EXPECT_EQ(shown.signal, 0) << path;
        EXPECT_EQ(shown.exit_status, 0) << path << ": " << shown.errors;
        EXPECT_EQ(shown.output, answer) << path;
    }
#if defined(__x86_64__)
    // On a processor without AVX2 or AVX-512 (qemu's oldest 64-bit model),
    // where taking them would end the program by SIGILL.
    if (!Emulator().empty() || !Exists("/usr/bin/qemu-x86_64"))
        GTEST_SKIP() << "needs qemu-x86_64 (Debian package qemu-user) and a native x86-64 build";
    auto on_old_processor = [&](const std::string& path) {
        ProcessOptions options;
        options.arguments = {"/usr/bin/qemu-x86_64", "-cpu", "qemu64", MIRVEL_FIND_EXECUTABLE};
        options.arguments.insert(options.arguments.end(), query.begin(), query.end());
        options.environment = {std::string("MIRVEL_FIND_VECTORS=") + path};
        return RunProgram(options);
    };
    if (on_old_processor("sse2").exit_status != 0)
        GTEST_SKIP() << "this build does not run under qemu-x86_64 (a sanitizer's build, say)";
    for (const char* path : {"avx2", "avx512"}) {
        ProcessResult shown = on_old_processor(path);
        EXPECT_EQ(shown.signal, 0) << path;
        EXPECT_EQ(shown.exit_status, 0) << path << ": " << shown.errors;
        EXPECT_EQ(shown.output, answer) << path;
    }
#endif
}

} // namespace

} // namespace mirvel
