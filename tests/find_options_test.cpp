// mirvel-find's command line: --help and --version, every bad value named
// with its option and shown safely, arguments after "--" as words, and the
// catalogue taken as mirvel's /D takes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "test_support.h"

namespace mirvel {

namespace {

using namespace test_support;

ProcessResult RunFind(const std::vector<std::string>& arguments) { return RunMirvelFind(arguments); }

// Counts line ends, so a message without its final newline comes to 0 and fails the comparison
// with 1 below.
std::size_t LineCount(const std::string& text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(FindOptions, HelpAndVersion)
{
    ProcessResult help = RunFind({"--help"});
    EXPECT_EQ(help.exit_status, 0);
    EXPECT_NE(help.output.find("--latest"), std::string::npos);
    // The values are named for what they are, and no option line is
    // cluttered with what it excludes.
    for (const char* value : {"-c,--catalogue FILE", "--from CALL", "--route CALL", "--subject TEXT", "--disk N[-M]",
             "--name PATTERN", "--since DATE", "--color[=WHEN]", "WORD"})
        EXPECT_NE(help.output.find(value), std::string::npos) << value << " in:\n" << help.output;
    EXPECT_EQ(help.output.find("Excludes"), std::string::npos) << help.output;
    ProcessResult version = RunFind({"--version"});
    EXPECT_EQ(version.exit_status, 0);
    EXPECT_EQ(version.output, "mirvel-find 1.0.0\n");
    // Output that cannot be written is an error, these two included.
    for (const char* option : {"--help", "--version"}) {
        // /dev/full can be opened, but every write to it fails with ENOSPC. Text this short may
        // sit in a buffer until it is flushed, so the program has to check the flush as well as
        // the writes to end with status 2.
        ProcessOptions full;
        full.arguments = {MIRVEL_FIND_EXECUTABLE, option};
        full.output_path = "/dev/full";
        ProcessResult result = RunProgram(full);
        EXPECT_EQ(result.exit_status, 2) << option;
        EXPECT_NE(result.errors.find("cannot write the output"), std::string::npos) << option << ": " << result.errors;
    }
}

TEST(FindOptions, BadValuesAreErrorsNamingTheOptionAndTheValue)
{
    TemporaryDirectory directory;
    std::string catalogue = directory / "afu.txt";
    // The catalogue is readable and holds an entry, so what is wrong in a case is its arguments
    // and not the file.
    WriteBytes(
        catalogue, "0012 A.TXT        QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMSeins\r\n----- Do 05.08.93 -----\r\n");
    // Values fail for different reasons: 65536 is the first number past 16 bits, 5-3 runs
    // backwards, 31.02.93 is well formed but no day of the calendar. \xFF occurs nowhere in UTF-8,
    // \xC3 and \xE9 start sequences that are not completed, and € is valid UTF-8 that code page
    // 437 lacks. The doubled backslashes in the expected text stand for an escape printed as plain
    // characters, \xFF as four of them.
    const struct {
        std::vector<std::string> arguments;
        std::string named; // what the message must say
    } cases[] = {
        {{"--disk", "70000"}, "--disk '70000'"},
        {{"--disk", "65536"}, "--disk '65536'"},
        {{"--disk", "5-3"}, "--disk '5-3'"},
        {{"--disk", "5-"}, "--disk '5-'"},
        {{"--disk", ""}, "--disk '': an empty value"},
        {{"--since", ""}, "--since '': an empty value"},
        {{"--until", ""}, "--until '': an empty value"},
        {{"--from", ""}, "--from '': an empty value"},
        {{"--to", ""}, "--to '': an empty value"},
        {{"--route", ""}, "--route '': an empty value"},
        {{"--name", ""}, "--name '': an empty value"},
        {{"--subject", ""}, "--subject '': an empty value"},
        {{""}, "WORD '': an empty value"},
        {{"--since", "31.02.93"}, "--since '31.02.93'"},
        {{"--until", "2026-02-30"}, "--until '2026-02-30'"},
        {{"--since", "1993-8-6"}, "--since '1993-8-6'"},
        {{"--since", "2024-01-1x"}, "--since '2024-01-1x'"},
        {{"--until", "2024-0x-11"}, "--until '2024-0x-11'"},
        {{"--since", "yesterday"}, "--since 'yesterday'"},
        {{"--kind", "letter"}, "--kind"},
        {{"--kind", ""}, "--kind '': an empty value"},
        {{"--format", "xml"}, "--format 'xml': not one of csv, jsonl, table, tsv"},
        {{"--format", ""}, "--format '': an empty value"},
        {{"--color=sometimes"}, "--color 'sometimes'"},
        {{"--color="}, "--color '': an empty value"},
        // CLI11 alone would take the next argument as the value.
        {{"--from=", "QQ1ABC"}, "--from '': an empty value"},
        {{"--subject=", "eins"}, "--subject '': an empty value"},
        {{"--from", "Q\xFF"}, "--from 'Q\\xFF': not UTF-8 (the byte \\xFF)"},
        {{"--subject=a\xC3"}, "--subject 'a\\xC3': not UTF-8"},
        {{"f\xE9r"}, "WORD 'f\\xE9r': not UTF-8"},
        {{"--latest", "f\xE9r"}, "WORD 'f\\xE9r': not UTF-8"},
        // A value is named for its option however it is given; after --color
        // (whose value follows only an "=") and after "--" comes a word, and
        // an option whose own name is not UTF-8 names no option.
        {{"-cafu\xFF"}, "-c 'afu\\xFF': not UTF-8 (the byte \\xFF)"},
        {{"--color", "\xFF"}, "WORD '\\xFF': not UTF-8"},
        {{"--", "--from", "\xFF"}, "WORD '\\xFF': not UTF-8"},
        {{"--fr\xFFom=abc"}, "WORD '--fr\\xFFom=abc': not UTF-8 (the byte \\xFF)"},
        {{"f€r"}, "WORD 'f€r': '€' has no code page 437 character"},
        {{"--disks", "--duplicates"}, "--disks and --duplicates"},
    };
    for (const auto& c : cases) {
        // The good catalogue comes first and the case's arguments follow it, so the case with
        // -cafu\xFF gives -c a second time, and the bad byte is still what gets reported.
        std::vector<std::string> arguments = {"-c", catalogue};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        ProcessResult result = RunFind(arguments);
        EXPECT_EQ(result.exit_status, 2) << c.named << ": " << result.output;
        EXPECT_EQ(LineCount(result.errors), 1u) << c.named << ": " << result.errors;
        // The check after this one looks for raw bytes. It seeks \xC3 only before a quote or a
        // line end, because the same byte also begins valid letters such as ü and would be no sign
        // of an error by itself.
        EXPECT_NE(result.errors.find(c.named), std::string::npos) << result.errors;
        // No byte that is not UTF-8 reaches standard error raw.
        for (const char* raw : {"\xFF", "\xE9", "a\xC3\n", "a\xC3'"})
            EXPECT_EQ(result.errors.find(raw), std::string::npos) << c.named << ": " << result.errors;
        EXPECT_EQ(result.output, "") << c.named;
    }
    // A bad value is named even where the default catalogue has no drive.
    ProcessResult without_drive = RunFind({"--disk", "5-3"});
    // A missing drive ends with status 2 as well, so the status alone proves nothing here; the
    // message shows that the value was checked before the catalogue was looked for.
    EXPECT_EQ(without_drive.exit_status, 2);
    EXPECT_NE(without_drive.errors.find("--disk '5-3'"), std::string::npos) << without_drive.errors;
    // An empty -c must be refused as given. Treated as absent, it would fall back to the default
    // catalogue and the message would be about something else.
    ProcessResult empty_catalogue = RunFind({"-c", ""});
    EXPECT_EQ(empty_catalogue.exit_status, 2);
    EXPECT_NE(empty_catalogue.errors.find("-c '': an empty value"), std::string::npos) << empty_catalogue.errors;
}

TEST(FindOptions, AfterTwoDashesEveryArgumentIsAWord)
{
    TemporaryDirectory directory;
    std::string catalogue = directory / "afu.txt";
    // Both words have to be found in an entry: A.TXT holds --color and --from=, while B.TXT holds
    // --color only as the start of --color=auto, so it must not appear in the output.
    WriteBytes(catalogue,
        "0012 A.TXT        QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMSmit --color und --from=\r\n"
        "0012 B.TXT        QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMSmit --color=auto\r\n"
        "----- Do 05.08.93 -----\r\n");
    // The options meant for the run stand before "--". The same --from= placed ahead of it is an
    // error for its empty value, as the cases above show.
    ProcessResult result = RunFind({"-c", catalogue, "--format", "tsv", "--", "--color", "--from="});
    EXPECT_EQ(result.exit_status, 0) << result.errors;
    EXPECT_EQ(result.output,
        "disk\tname\tkind\tfrom\tto\troute\tdate\tinfo\tsubject\trun_date\tline\n"
        "12\tA.TXT\tmail\tQQ2CD\tQQ1ABC\tQQ0XYZ\t1993-08-06\t711 AMS\tmit --color und --from=\t1993-08-05\t1\n");
}

TEST(FindOptions, TheCatalogueAsMirvelsSlashDTakesIt)
{
    TemporaryDirectory directory;
    // The parent has to be made first, as mkdir creates one level at a time.
    mkdir((directory / "dos").c_str(), 0755);
    mkdir((directory / "dos/kat").c_str(), 0755);
    const std::string bytes =
        "0012 A.TXT        QQ1ABC   QQ0XYZ   QQ2CD  06.08.93 711 AMSeins\r\n----- Do 05.08.93 -----\r\n";
    // These are the only files below the directory, each with one entry, so a count of 1 means
    // that a path was resolved to one of them.
    WriteBytes(directory / "dos/afu", bytes);
    WriteBytes(directory / "dos/kat/afu.txt", bytes);
    // The / binds tighter than the +, so the path is built first and then appended to the
    // variable's name.
    const std::string drive = "MIRVEL_DRIVE_D=" + directory / "dos";
    // A drive letter works in either case and with or without the backslash after its colon. A
    // host path with backslashes in it needs no drive variable. The last two cases fail because no
    // variable stands for the letter: e: has none, and d: is used with an empty environment.
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
        int status;
    } cases[] = {
        {{"-c", "d:\\afu"}, {drive}, 0},
        {{"-c", "D:\\afu"}, {drive}, 0},
        {{"-c", "d:afu"}, {drive}, 0},
        {{"-c", "d:\\kat\\afu.txt"}, {drive}, 0},
        {{"-c", directory / "dos\\kat\\afu.txt"}, {}, 0},
        {{}, {drive}, 0},
        {{"-c", "e:\\afu"}, {drive}, 2},
        {{"-c", "d:\\afu"}, {}, 2},
    };
    for (const auto& c : cases) {
        // RunFind passes no environment, so the options are filled in here and the drive variable
        // can differ from case to case.
        ProcessOptions options;
        options.arguments = {MIRVEL_FIND_EXECUTABLE, "--count"};
        options.arguments.insert(options.arguments.end(), c.arguments.begin(), c.arguments.end());
        options.environment = c.environment;
        ProcessResult result = RunProgram(options);
        // back() on an empty vector is undefined, and the case for the default catalogue has no
        // arguments.
        std::string context = c.arguments.empty() ? "the default" : c.arguments.back();
        EXPECT_EQ(result.exit_status, c.status) << context << ": " << result.errors;
        // The message has to name the variable, which tells an unmapped drive from other errors
        // that end with status 2.
        if (c.status == 0)
            EXPECT_EQ(result.output, "1\n") << context;
        else
            EXPECT_NE(result.errors.find("MIRVEL_DRIVE_"), std::string::npos) << context << ": " << result.errors;
    }
}

} // namespace

} // namespace mirvel
