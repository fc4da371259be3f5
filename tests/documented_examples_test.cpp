// What the README, the guide in doc/ and the manual pages show a reader is what the programs
// print: the first command's whole output, every mirvel-find example run as
// written on the catalogues the documents say it was run on, and the
// messages they quote. The documents show one day's dates; the runs here are
// pinned to that day, so only the directory's order (which the file system
// decides) may differ.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace mirvel {

namespace {

using namespace test_support;

const char* const Mandoc = "/usr/bin/mandoc";

std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // CSV's CR LF, and the blanks at a line's end that a rendered page drops.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> Sorted(std::vector<std::string> lines)
{
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The words of a command line as the shell splits them; enough shell for the
// documents' examples: blanks, and single quotes.
std::vector<std::string> Words(const std::string& command)
{
    std::vector<std::string> words;
    std::string word;
    bool in_word = false, quoted = false;
    for (char c : command) {
        if (c == '\'') {
            quoted = !quoted;
            in_word = true;
        } else if (c == ' ' && !quoted) {
            if (in_word)
                words.push_back(word);
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word)
        words.push_back(word);
    return words;
}

struct Example {
    std::string command; // after the program's name
    std::vector<std::string> output;
};

// The examples in lines: a line "$ <program> ..." and the lines after it, up
// to the next "$ " line, an empty line or the end of the display.
std::vector<Example> ExamplesIn(const std::vector<std::string>& lines, const std::string& program)
{
    std::vector<Example> examples;
    const std::string prompt = "$ " + program + " ";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::size_t indent = lines[i].find_first_not_of(' ');
        if (indent == std::string::npos || lines[i].compare(indent, prompt.size(), prompt) != 0)
            continue;
        Example example {lines[i].substr(indent + prompt.size()), {}};
        for (std::size_t j = i + 1; j < lines.size(); ++j) {
            const std::string& line = lines[j];
            if (line.empty() || line.starts_with("```") || line.find_first_not_of(' ') < indent ||
                line.compare(indent, 2, "$ ") == 0)
                break;
            example.output.push_back(line.substr(indent));
        }
        examples.push_back(example);
    }
    return examples;
}

// The pinned date of the day a closing line in text names.
std::string DayShownIn(const std::string& text)
{
    std::smatch found;
    if (!std::regex_search(text, found, std::regex(R"(----- (Mo|Di|Mi|Do|Fr|Sa|So) (\d\d)\.(\d\d)\.(\d\d) -----)")))
        return "";
    int year = std::stoi(found[4]);
    return std::to_string(year < 80 ? 2000 + year : 1900 + year) + "-" + found[3].str() + "-" + found[2].str();
}

struct Document {
    std::string name; // as a message names it
    std::string text;
};

// The README and every file of the guide it links to: an example or a
// quoted message may stand in any of them.
std::vector<Document> MarkdownDocuments()
{
    std::vector<Document> documents {{"README.md", ReadBytes(MIRVEL_README)}};
    std::vector<std::filesystem::path> guide;
    for (const auto& entry : std::filesystem::directory_iterator(MIRVEL_DOC_DIRECTORY))
        if (entry.path().extension() == ".md")
            guide.push_back(entry.path());
    std::sort(guide.begin(), guide.end());
    for (const auto& path : guide)
        documents.push_back({"doc/" + path.filename().string(), ReadBytes(path)});
    return documents;
}

class DocumentedExamples : public ::testing::Test {
protected:
    void SetUp() override
    {
        readme = ReadBytes(MIRVEL_README);
        std::size_t block = readme.find("```text\n");
        ASSERT_NE(block, std::string::npos) << "the README shows no output of its first command";
        block += 8;
        first_output = readme.substr(block, readme.find("```", block) - block);
        day = DayShownIn(first_output);
        ASSERT_FALSE(day.empty()) << "the README's first output has no closing line";
        std::filesystem::create_directories(directory.path / "build");
    }

    // A run of mirvel on the example disk on the README's day: the screen
    // and the catalogue as the command and cat print them.
    std::string Catalogue(const std::string& disk, const std::string& catalogue)
    {
        ProcessOptions options;
        options.arguments = {"/S" MIRVEL_EXAMPLES_DIRECTORY, "/D" + catalogue};
        options.input = disk + "\n";
        options.environment = PinnedClock(day + " 12:00:00");
        options.working_directory = directory.path.string();
        ProcessResult result = RunMirvel(options);
        EXPECT_EQ(result.exit_status, 0) << result.output;
        return result.output + ReadBytes(directory / catalogue);
    }

    void ExpectOutputs(const std::vector<Example>& examples, const std::string& where)
    {
        for (const auto& example : examples) {
            ProcessOptions options;
            options.arguments = Words(example.command);
            options.arguments.insert(options.arguments.begin(), MIRVEL_FIND_EXECUTABLE);
            options.working_directory = directory.path.string();
            ProcessResult result = RunProgram(options);
            EXPECT_EQ(Sorted(LinesOf(result.output)), Sorted(example.output))
                << where << ": mirvel-find " << example.command << "\n"
                << result.errors;
        }
    }

    TemporaryDirectory directory;
    std::string readme;
    std::string first_output;
    std::string day;
};

TEST_F(DocumentedExamples, TheReadmesFirstCommandPrintsWhatTheReadmeShows)
{
    std::vector<std::string> shown = LinesOf(first_output);
    std::vector<std::string> printed = LinesOf(Catalogue("12", "build/afu.txt"));
    // The empty line and the prompt first, then names and entries in the
    // directory's order.
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[0], "");
    EXPECT_EQ(shown[1], "Nummer der Diskette ?");
    EXPECT_NE(first_output.find("\nNummer der Diskette ?  \n"), std::string::npos) << "the prompt's two blanks";
    EXPECT_EQ(Sorted(shown), Sorted(printed));
}

TEST_F(DocumentedExamples, TheReadmesAndGuidesMirvelFindExamplesPrintWhatTheyShow)
{
    Catalogue("12", "build/afu.txt");
    std::vector<Document> documents = MarkdownDocuments();
    EXPECT_GT(documents.size(), 1u) << "the guide in doc/ is no longer found";
    for (const auto& document : documents) {
        std::vector<Example> examples = ExamplesIn(LinesOf(document.text), "./build/mirvel-find");
        if (document.name == "README.md")
            EXPECT_GE(examples.size(), 5u) << "the README's examples are no longer found";
        ExpectOutputs(examples, document.name);
    }
}

TEST_F(DocumentedExamples, TheManualPagesExamplesPrintWhatTheyShow)
{
    if (!Exists(Mandoc))
        GTEST_SKIP() << "mandoc is not installed (Debian package mandoc)";
    auto rendered = [&](const std::string& page) {
        ProcessOptions options;
        options.arguments = {Mandoc, "-T", "utf8", std::string(MIRVEL_DOC_DIRECTORY "/") + page};
        ProcessResult result = RunProgram(options);
        EXPECT_EQ(result.exit_status, 0) << page << result.errors;
        return LinesOf(result.output);
    };

    // mirvel(1): the example disk catalogued into afu.txt, and cat. The
    // pages show the day of its closing line, whatever day the README shows.
    std::vector<std::string> page = rendered("mirvel.1");
    auto start = std::find_if(page.begin(), page.end(),
        [](const std::string& line) { return line.ends_with("$ printf '12\\n' | mirvel /Sexamples/disk /Dafu.txt"); });
    ASSERT_NE(start, page.end()) << "mirvel(1) shows no run of the example disk";
    std::vector<std::string> shown;
    for (auto line = start + 1; line != page.end() && (line->empty() || line->starts_with("       ")); ++line) {
        if (line->find("$ cat afu.txt") == std::string::npos)
            shown.push_back(line->empty() ? "" : line->substr(line->find_first_not_of(' ')));
        if (line->find("-----") != std::string::npos)
            break;
    }
    std::string text;
    for (const auto& line : shown)
        text += line + "\n";
    day = DayShownIn(text);
    ASSERT_FALSE(day.empty()) << "mirvel(1)'s run of the example disk shows no closing line";
    EXPECT_EQ(Sorted(shown), Sorted(LinesOf(Catalogue("12", "afu.txt"))));

    // mirvel-find(1): afu.txt as above, twice.txt the disk as 12 and as 13.
    Catalogue("12", "twice.txt");
    Catalogue("13", "twice.txt");
    std::vector<Example> examples = ExamplesIn(rendered("mirvel-find.1"), "mirvel-find");
    EXPECT_GE(examples.size(), 5u) << "the page's examples are no longer found";
    ExpectOutputs(examples, "mirvel-find(1)");
}

// The text with every run of blanks and line ends made one blank: a message
// quoted in a paragraph is wrapped like any text.
std::string Flowed(const std::string& text)
{
    std::string flowed;
    for (char c : text) {
        bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
        if (!blank)
            flowed += c;
        else if (!flowed.empty() && flowed.back() != ' ')
            flowed += ' ';
    }
    while (!flowed.empty() && flowed.back() == ' ')
        flowed.pop_back();
    return flowed;
}

TEST_F(DocumentedExamples, TheMessagesTheDocumentsQuoteAreWhatTheProgramSays)
{
    if (!Exists(Mandoc))
        GTEST_SKIP() << "mandoc is not installed (Debian package mandoc)";
    ProcessOptions render;
    render.arguments = {Mandoc, "-T", "utf8", MIRVEL_DOC_DIRECTORY "/mirvel-find.1"};
    ProcessResult rendered = RunProgram(render);
    ASSERT_EQ(rendered.exit_status, 0) << rendered.errors;
    std::string page;
    for (const auto& line : LinesOf(rendered.output))
        page += line + "\n";

    std::string markdown;
    for (const auto& document : MarkdownDocuments())
        markdown += document.text + "\n";

    Catalogue("12", "afu.txt");
    Catalogue("12", "twice.txt");
    Catalogue("13", "twice.txt");
    // The page's catalogue with one line more that is neither an entry nor a
    // closing line: its line 11.
    std::filesystem::create_directories(directory.path / "other");
    WriteBytes(directory / "other/afu.txt", ReadBytes(directory / "twice.txt") + "garbage\r\n");

    const bool have_flock = Exists("/usr/bin/flock");
    const struct {
        const char* quoted_in; // "page", "README" (the README or its guide) or both
        std::vector<std::string> arguments;
        std::string working_directory;
        bool while_a_run_holds_the_catalogue = false;
    } cases[] = {
        {"page", {"-c", "afu.txt", "--disk", "70000"}, ""},
        {"page", {"-c", "afu.txt", "--since", "31.02.93"}, ""},
        {"page", {"-c", "afu.txt", "--disks", "--duplicates"}, ""},
        {"page", {"-c", "afu.txt", "--count"}, "other"},
        {"README", {"-c", "afu.txt", "--disk", "5-3"}, ""},
        {"page", {"-c", "otto.txt", "-c", "afu.txt", "--count"}, ""},
        {"page", {"-c", "afu.txt", "--name", "MSG0815.TXT.BAK*"}, ""},
        {"page", {"-c", "afu.txt", "-c", "./afu.txt", "--count"}, ""},
        {"page", {"-c", "twice.txt", "afu.txt"}, ""},
        {"page README", {"-c", "afu.txt", "--count"}, "", true},
    };
    for (const auto& c : cases) {
        ProcessOptions options;
        options.working_directory = (directory.path / c.working_directory).string();
        if (c.while_a_run_holds_the_catalogue) {
            if (!have_flock)
                continue;
            // A run's lock, as mirvel takes it, held until mirvel-find has
            // waited for it; standard error a terminal, where it says so.
            options.arguments = {"/bin/sh", "-c",
                "/usr/bin/flock -x afu.txt /bin/sh -c ': >locked; exec /bin/sleep 1' & "
                "while [ ! -e locked ]; do /bin/sleep 0.01; done; \"$0\" \"$@\"; wait",
                MIRVEL_FIND_EXECUTABLE};
            options.errors_to_terminal = true;
        } else {
            options.arguments = {MIRVEL_FIND_EXECUTABLE};
        }
        options.arguments.insert(options.arguments.end(), c.arguments.begin(), c.arguments.end());
        ProcessResult result = RunProgram(options);
        std::string message = Flowed(result.errors);
        std::string command;
        for (const auto& argument : c.arguments)
            command += " " + argument;
        ASSERT_FALSE(message.empty()) << "mirvel-find" << command << " says nothing";
        for (const char* where : {"page", "README"}) {
            if (std::string(c.quoted_in).find(where) == std::string::npos)
                continue;
            const std::string& quoted = std::string(where) == "page" ? page : markdown;
            EXPECT_NE(Flowed(quoted).find(message), std::string::npos)
                << (std::string(where) == "page" ? "mirvel-find(1) does not quote"
                                                 : "neither README.md nor doc/*.md quotes")
                << " what "
                << "mirvel-find says: " << message;
        }
    }
}

} // namespace

} // namespace mirvel
