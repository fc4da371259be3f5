/*
 * Provokes failures in runs of mirvel and checks that the catalogue keeps its old bytes and gains
 * only whole lines. CompleteRun records what an undisturbed run adds, and
 * ExpectOldBytesThenWholeLines holds the catalogue of a disturbed run against that record. The
 * SetUp methods build on one another, so a skip in a base has to end the derived one too.
 * Injection takes two stages: a traced run numbers the system calls, then a fresh run for each
 * selected number makes that one call fail.
 */
#include "fault_fixture.h"

#include <fcntl.h>
#include <regex>
#include <sys/mount.h>
#include <unistd.h>

namespace mirvel {

namespace test_support {

void AddFaultSources(const std::string& source)
{
    WriteBytes(source + "/A.TXT", Lines(MessageHeader, "Kurz"));
    WriteBytes(source + "/B.TXT", Lines(MessageHeader, std::string(255, 'b')));
    WriteBytes(source + "/C.TXT",
        Lines("NO.  DATE   UTC    FROM    TO      SUBJECT",
            "4711 08/05 1432z  QQ1ABC  ALL     Keplerdaten AO-13 vom 5. August"));
    WriteBytes(source + "/D.TXT", Lines("QQ9ZZ  Msg #1234  de QQ1ABC 05-Aug-1993 2130Z      AO-13 wieder aktiv", "x"));
    WriteBytes(source + "/E.TXT", Lines("plain text without an entry", "x"));
    WriteBytes(source + "/F.TXT", Lines(MessageHeader, std::string(100, 'f')));
}

void AddManyMessages(const std::string& source, int count)
{
    // The second line's length cycles from 0 to 199, so M200.TXT is as short as M0.TXT and lengths
    // keep varying however large count is.
    for (int i = 0; i < count; ++i)
        WriteBytes(source + "/M" + std::to_string(i) + ".TXT",
            Lines(MessageHeader, std::string(static_cast<std::size_t>(i % 200), 'm')));
}

std::string LastLine(const std::string& output)
{
    std::string trimmed = output;
    // Blank lines at the end go too: "a\r\nb\r\n\n" gives "b", and output made of line ends alone
    // gives an empty string.
    while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == '\r'))
        trimmed.pop_back();
    std::size_t start = trimmed.rfind('\n');
    return start == std::string::npos ? trimmed : trimmed.substr(start + 1);
}

void ExpectOldBytesThenWholeLines(
    const std::string& catalogue, const std::string& old, const std::string& complete, const std::string& context)
{
    // A failure here returns from this helper only, not from the calling test. It keeps the substr
    // calls below from starting past the end of a catalogue that shrank.
    ASSERT_GE(catalogue.size(), old.size()) << context;
    EXPECT_EQ(catalogue.substr(0, old.size()), old) << context;
    std::string added = catalogue.substr(old.size());
    // substr stops at the end of complete, so bytes beyond a complete run's output fail this
    // comparison as well. An empty addition passes, since a run may stop before its first entry.
    EXPECT_EQ(complete.substr(0, added.size()), added) << context;
    if (!added.empty())
        EXPECT_EQ(added.substr(added.size() - 2), "\r\n") << context << ": a torn line";
}

void FaultTest::SetUp()
{
    CatalogueRunTest::SetUp();
    // GTEST_SKIP returns only from the function that holds it, so the skip has to be looked up
    // here.
    if (IsSkipped())
        return;
    AddFaultSources(source);
}

std::string FaultTest::CompleteRun(std::string* echo)
{
    WriteBytes(catalogue, OldCatalogue);
    ProcessResult result = Run();
    EXPECT_EQ(result.exit_status, 0);
    if (echo != nullptr)
        *echo = result.output;
    std::string complete = Catalogue().substr(OldCatalogue.size());
    // Rewriting must not depend on the mode the run left on the file.
    chmod(catalogue.c_str(), 0644);
    WriteBytes(catalogue, OldCatalogue);
    return complete;
}

ProcessResult FaultTest::RunWithOptions(ProcessOptions options)
{
    if (options.arguments.empty())
        options.arguments = {"/S" + source, "/D" + catalogue};
    options.environment = PinnedDateAnd(options.environment);
    return RunMirvel(options);
}

void MountedFaultTest::SetUp()
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    FaultTest::SetUp();
    if (IsSkipped())
        return;
    medium = directory / "medium";
    mkdir(medium.c_str(), 0755);
    if (mount("tmpfs", medium.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount tmpfs here";
    // Set only after the mount succeeded, because TearDown also runs when SetUp skipped.
    mounted = true;
}

void MountedFaultTest::TearDown()
{
    // MNT_DETACH takes the mount out of the tree at once, even if something still holds a file on
    // it open.
    if (mounted)
        umount2(medium.c_str(), MNT_DETACH);
}

void MountedFaultTest::FillMedium()
{
    std::string filler = medium + "/filler";
    int fd = open(filler.c_str(), O_WRONLY | O_CREAT, 0644);
    char block[512] = {};
    while (write(fd, block, sizeof block) > 0) { }
    // Single bytes use up a remainder smaller than a block. The filler stays in place, as its
    // pages are what keep the medium full.
    while (write(fd, block, 1) > 0) { }
    close(fd);
}

void UnprivilegedFaultTest::SetUp()
{
    FaultTest::SetUp();
    if (IsSkipped())
        return;
    if (std::string missing = UnprivilegedUserMissing(); !missing.empty())
        GTEST_SKIP() << missing;
    // As root, the other user needs access to directories that root created.
    if (geteuid() == 0) {
        chmod(directory.path.c_str(), 0777);
        chmod(source.c_str(), 0777);
    }
}

ProcessResult UnprivilegedFaultTest::RunAsUser(const std::vector<std::string>& arguments)
{
    ProcessOptions options;
    options.input = "12\n";
    std::vector<std::string> command = {MIRVEL_EXECUTABLE};
    command.insert(command.end(), arguments.begin(), arguments.end());
    options.arguments = AsUnprivilegedUser(command, PinnedDate());
    return RunProgram(options);
}

void InjectedFaultTest::SetUp()
{
    if (access("/usr/bin/strace", X_OK) != 0)
        GTEST_SKIP() << "strace is not installed";
    if (std::string hidden = EmulatorHides("strace's fault injection"); !hidden.empty())
        GTEST_SKIP() << hidden;
    FaultTest::SetUp();
    pin_date = false;
}

std::vector<InjectedFaultTest::Call> InjectedFaultTest::TraceCalls(const std::string& calls)
{
    std::string log = directory / "trace.log";
    WriteBytes(catalogue, OldCatalogue);
    ProcessOptions options;
    options.input = "12\n";
    // openat is always traced as well; ForEachSelectedCall drops the records whose name was not
    // asked for.
    options.arguments = {"/usr/bin/strace", "-f", "-qq", "-e", "trace=" + calls + ",openat", "-o", log,
        MIRVEL_EXECUTABLE, "/S" + source, "/D" + catalogue};
    options.environment = PinnedDateAnd({SanitizerOptions});
    EXPECT_EQ(RunProgram(options).exit_status, 0);
    return ParseStraceLog(ReadBytes(log));
}

ProcessResult InjectedFaultTest::RunInjected(
    const std::string& call, int occurrence, const std::string& error, const std::string& initial)
{
    WriteBytes(catalogue, initial);
    ProcessOptions options;
    options.input = "12\n";
    // A bare errno name gets its keyword: "close", 2 and "EIO" become
    // "inject=close:error=EIO:when=2", while "signal=SIGKILL" passes unchanged.
    std::string tampering = error.find('=') == std::string::npos ? "error=" + error : error;
    options.arguments = {"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + call, "-e",
        "inject=" + call + ":" + tampering + ":when=" + std::to_string(occurrence), MIRVEL_EXECUTABLE, "/S" + source,
        "/D" + catalogue};
    options.environment = PinnedDateAnd({SanitizerOptions});
    return RunProgram(options);
}

int InjectedFaultTest::ForEachSelectedCall(const std::string& call, const std::function<bool(const Call&)>& select,
    const std::function<void(int, const Call&)>& visit)
{
    int occurrence = 0, selected = 0;
    for (const Call& traced : TraceCalls(call)) {
        if (traced.name != call)
            continue;
        // Counted before select is asked, because strace's when= also counts the calls select
        // rejects. If only the second and fourth writes pass, visit gets 2 and 4 and the result is
        // 2.
        ++occurrence;
        if (!select(traced))
            continue;
        ++selected;
        visit(occurrence, traced);
    }
    return selected;
}

void InjectedFaultTest::SweepInjections(const std::string& call, const std::string& error, int status,
    const std::function<bool(const Call&)>& select, const std::string& message_pattern)
{
    const std::string complete = CompleteRun();
    int injected = ForEachSelectedCall(call, select, [&](int occurrence, const Call& traced) {
        std::string context = call + " #" + std::to_string(occurrence) + " on " + traced.path;
        ProcessResult result = RunInjected(call, occurrence, error);
        EXPECT_EQ(result.exit_status, status) << context << "\n" << result.output << result.errors;
        // regex_match must cover the whole last line, so patterns escape their final dot.
        EXPECT_TRUE(std::regex_match(LastLine(result.output), std::regex(message_pattern)))
            << context << ": " << LastLine(result.output);
        ExpectOldBytesThenWholeLines(Catalogue(), OldCatalogue, complete, context);
    });
    // Without this, a select that matches nothing would let the sweep pass untested.
    EXPECT_GT(injected, 0) << "no " << call << " call was selected";
}

} // namespace test_support

} // namespace mirvel
