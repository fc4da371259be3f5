// Helpers shared by the tests: temporary directories, files as bytes, and
// running the real mirvel executable as a process.
#pragma once

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace mirvel {

namespace test_support {

// A fresh directory, removed with everything in it when the test ends.
struct TemporaryDirectory {
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    std::filesystem::path path;
    std::string operator/(const std::string& name) const { return (path / name).string(); }
};

// Removes path and everything in it, read-only and locked-down directories
// included, without changing anything a link inside it points to.
void RemoveDirectoryTree(const std::filesystem::path& path);

void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);
// The names in a directory that do not begin with a dot, in the order its
// listing gives them; none when it cannot be listed.
std::vector<std::string> VisibleNamesIn(const std::string& directory);
bool Exists(const std::string& path);
unsigned PermissionBits(const std::string& path);

struct ProcessResult {
    int exit_status = -1; // -1 when the process did not exit normally
    int signal = 0;
    bool timed_out = false;
    std::string output; // standard output
    std::string errors; // standard error
};

struct ProcessOptions {
    std::vector<std::string> arguments;
    std::string input;                    // piped on standard input
    std::vector<std::string> environment; // NAME=value, added to a clean environment
    std::string working_directory;
    bool close_input = false; // standard input closed, not a pipe
    int timeout_ms = 30000;
    std::vector<std::pair<int, unsigned long>> limits; // setrlimit in the child
    std::string output_path;                           // standard output to this file instead of a pipe
    bool close_output = false;                         // standard output closed
    bool ignore_interrupt = false;                     // start with SIGINT ignored, as a background job
    // Keeps standard input open after input, and sends SIGINT once this says
    // so about the output so far; then input_after_interrupt follows.
    std::function<bool(const std::string&)> interrupt_when;
    std::string input_after_interrupt;
    int interrupt_signal = 2;        // SIGINT, or the signal to send instead
    bool nonblocking_input = false;  // standard input in non-blocking mode
    int input_delay_ms = 0;          // the input is written this late
    bool errors_to_terminal = false; // standard error a pseudo-terminal
    // The program leads a process group of its own, and the signal goes to
    // the whole group (to a program run under strace, say).
    bool signal_group = false;
    bool keep_descriptor_3 = false; // pass the test's descriptor 3 on
    int output_pipe_size = 0;       // the output pipe's size set so (F_SETPIPE_SZ), or as it comes
};

// What this build's programs run under when they are built for another
// processor (qemu-user, with the target's root): empty for a native build.
const std::vector<std::string>& Emulator();

// Why a test that watches or limits the program from outside cannot run
// here, or empty: under the emulator, strace and GNU time see the
// emulator's system calls and memory, not the program's.
std::string EmulatorHides(const std::string& what);

// The command with the emulator before each of this build's programs in
// it, and a preload meant for the program handed to the emulator for it.
// Every start of a program (RunProgram, ExecProgram) goes through this.
std::vector<std::string> ThroughEmulator(const std::vector<std::string>& command);

// The variable as the emulated program must be given it: a preload goes
// to the emulator's guest, not to the emulator.
std::string VariableForEmulator(const std::string& variable);

// Replaces the process (a forked child) with command, through the emulator
// where it needs one, with environment (NAME=value) or the current one.
[[noreturn]] void ExecProgram(
    const std::vector<std::string>& command, const std::vector<std::string>* environment = nullptr);

// Runs the mirvel built with the tests.
ProcessResult RunMirvel(const ProcessOptions& options);

// Runs the mirvel-find built with the tests with arguments, input piped on
// standard input and environment added to a clean one.
ProcessResult RunMirvelFind(const std::vector<std::string>& arguments, const std::string& input = "",
    const std::vector<std::string>& environment = {});

// The named columns of a TSV answer of mirvel-find, a row per line, the
// cells separated by blanks; "?" for a column the answer lacks.
std::string TsvColumns(const std::string& tsv, const std::vector<std::string>& wanted);

// Runs any program (the first argument) the same way.
ProcessResult RunProgram(const ProcessOptions& options);

// The variables that pin the wall clock of a run of this build's programs
// at local_time ("YYYY-MM-DD HH:MM:SS", local time in the run's TZ): the
// project's own preload, built for the target, so natively and under the
// emulator alike.
std::vector<std::string> PinnedClock(const std::string& local_time);

// command with environment set inside its own process (through env), run
// as the unprivileged user "nobody" when the tests run as root: root reads
// and writes anything, so a refusal is only real for another user. The
// environment is set inside that user's process, where the date library's
// shared memory then belongs to that user.
std::vector<std::string> AsUnprivilegedUser(
    const std::vector<std::string>& command, const std::vector<std::string>& environment = {});

// Why AsUnprivilegedUser cannot work here (root without setpriv), or empty.
std::string UnprivilegedUserMissing();

// "M<number>.TXT", built by appending: GCC 12 at -O3 takes a literal put
// before a new string for an overlapping copy and warns (-Wrestrict), so
// the tests build such strings by appending.
inline std::string MessageName(int number)
{
    std::string name = "M";
    name += std::to_string(number);
    name += ".TXT";
    return name;
}

// The first two lines of a source file, each with its line end.
std::string Lines(const std::string& first, const std::string& second);

// A mailbox message header as the mailbox writes it.
inline const std::string MessageHeader = "QQ1ABC @QQ0XYZ   de:QQ2CD  06.08.93 12:34z  #4711 AMSAT  2345 Bytes";

} // namespace test_support

} // namespace mirvel
