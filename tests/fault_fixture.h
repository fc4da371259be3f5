// The fixtures of the fault tests: an old catalogue, sources whose entries
// differ in length, and runs of mirvel under a file-size limit, on a tiny
// mounted medium, as another user, or under strace with a failure injected
// into one chosen system call.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "run_fixture.h"
#include "strace_log.h"

namespace mirvel {

namespace test_support {

// Sources whose entries differ in length, the longest over 255 characters,
// so that failures land inside lines, at their ends and across buffers.
void AddFaultSources(const std::string& source);

// count more messages, for a walk long enough to be interrupted.
void AddManyMessages(const std::string& source, int count);

// The last line of a run's output, without its line end.
std::string LastLine(const std::string& output);

// The catalogue must be the old bytes followed by a whole-line prefix of
// what a complete run writes.
void ExpectOldBytesThenWholeLines(
    const std::string& catalogue, const std::string& old, const std::string& complete, const std::string& context);

class FaultTest : public CatalogueRunTest {
protected:
    void SetUp() override;

    // What a run writes when nothing fails, with the echo it shows.
    std::string CompleteRun(std::string* echo = nullptr);

    // A run with the fixture's source and catalogue unless options name
    // others, with the pinned date.
    ProcessResult RunWithOptions(ProcessOptions options);
};

// A 64 KiB tmpfs mounted for the test: a medium that fills up.
class MountedFaultTest : public FaultTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Fills the medium so that no page beyond those already used is free.
    void FillMedium();

    std::string medium;
    bool mounted = false;
};

// Runs as the unprivileged user "nobody" when the tests run as root.
class UnprivilegedFaultTest : public FaultTest {
protected:
    void SetUp() override;
    ProcessResult RunAsUser(const std::vector<std::string>& arguments);
};

class InjectedFaultTest : public FaultTest {
protected:
    using Call = TracedCall;

    void SetUp() override;

    // The calls named calls (and every openat) of one complete run.
    std::vector<Call> TraceCalls(const std::string& calls);

    // Runs mirvel once with error injected into the occurrence-th call,
    // the catalogue holding initial before the run. error is an errno name,
    // or one of strace's other tamperings ("signal=SIGKILL").
    ProcessResult RunInjected(
        const std::string& call, int occurrence, const std::string& error, const std::string& initial = OldCatalogue);

    // Calls visit with the occurrence number (as strace counts calls named
    // call) of every such call whose file passes select; returns how many.
    int ForEachSelectedCall(const std::string& call, const std::function<bool(const Call&)>& select,
        const std::function<void(int, const Call&)>& visit);

    // Injects error into every call named call on a file whose path passes
    // select, one run each.
    void SweepInjections(const std::string& call, const std::string& error, int status,
        const std::function<bool(const Call&)>& select, const std::string& message_pattern);

    bool IsSource(const Call& traced) const { return traced.path.find("/disk/") != std::string::npos; }
    // The catalogue as it is written; the run's lock has a handle of its own
    // that only reads.
    bool IsCatalogue(const Call& traced) const
    {
        return traced.path == catalogue && traced.flags.find("O_RDONLY") == std::string::npos;
    }

    // What every run under strace needs in its environment besides the date.
    static inline const std::string SanitizerOptions = "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0";
};

} // namespace test_support

} // namespace mirvel
