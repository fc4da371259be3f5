#include "test_support.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mirvel {

namespace test_support {

TemporaryDirectory::TemporaryDirectory()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "mirvel-test-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    if (made == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path = made;
}

namespace {

// Gives every directory under path (path included) back its owner's rwx, so
// that what is inside can be listed and removed. Only directories are
// touched, and never through a link: the entry's own type decides, and a
// link (to /dev/null, to a file or directory outside) is left as it is;
// removing a link needs no permission on its target.
void OpenUpDirectories(const std::filesystem::path& path)
{
    struct stat status;
    if (lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return;
    if ((status.st_mode & 0700) != 0700)
        chmod(path.c_str(), (status.st_mode & 07777) | 0700);
    std::error_code ignored;
    for (const auto& inner : std::filesystem::directory_iterator(path, ignored)) {
        if (inner.symlink_status(ignored).type() == std::filesystem::file_type::directory)
            OpenUpDirectories(inner.path());
    }
}

} // namespace

void RemoveDirectoryTree(const std::filesystem::path& path)
{
    OpenUpDirectories(path);
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

TemporaryDirectory::~TemporaryDirectory() { RemoveDirectoryTree(path); }

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::vector<std::string> VisibleNamesIn(const std::string& directory)
{
    std::vector<std::string> names;
    if (DIR* listing = opendir(directory.c_str())) {
        while (dirent* record = readdir(listing)) {
            if (record->d_name[0] != '.')
                names.push_back(record->d_name);
        }
        closedir(listing);
    }
    return names;
}

bool Exists(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

unsigned PermissionBits(const std::string& path)
{
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return 0xFFFFu;
    return status.st_mode & 07777u;
}

namespace {

void DrainInto(int fd, std::string& sink, bool& open)
{
    char chunk[4096];
    ssize_t count = read(fd, chunk, sizeof chunk);
    if (count > 0)
        sink.append(chunk, static_cast<std::size_t>(count));
    else if (count == 0 || errno != EINTR)
        open = false;
}

} // namespace

std::string TsvColumns(const std::string& tsv, const std::vector<std::string>& wanted)
{
    std::istringstream lines(tsv);
    std::string line;
    std::vector<std::string> header;
    std::string projected;
    for (bool first = true; std::getline(lines, line); first = false) {
        std::vector<std::string> cells;
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            cells.push_back(line.substr(start, tab - start));
        cells.push_back(line.substr(start));
        if (first) {
            header = cells;
            continue;
        }
        std::string row;
        for (const std::string& name : wanted) {
            auto at = std::find(header.begin(), header.end(), name);
            if (!row.empty())
                row += ' ';
            row += at == header.end() ? "?" : cells[static_cast<std::size_t>(at - header.begin())];
        }
        projected += row + "\n";
    }
    return projected;
}

ProcessResult RunProgram(const ProcessOptions& options)
{
    int input_pipe[2], output_pipe[2], error_pipe[2];
    if (pipe(input_pipe) != 0 || pipe(output_pipe) != 0 || pipe(error_pipe) != 0)
        throw std::runtime_error("pipe failed");
    if (options.output_pipe_size > 0 && fcntl(output_pipe[1], F_SETPIPE_SZ, options.output_pipe_size) < 0)
        throw std::runtime_error("F_SETPIPE_SZ failed");

    // The sanitizer runtime must tolerate a preload (the pinned clock).
    std::vector<std::string> environment = {
        "PATH=/usr/bin:/bin", "TZ=UTC", "LANG=C", "ASAN_OPTIONS=verify_asan_link_order=0"};
    // A later variable replaces an earlier one of the same name, as the
    // program sees it (through the emulator, a preload is the emulator's).
    for (const auto& variable : options.environment) {
        std::string seen = VariableForEmulator(variable);
        std::string name = seen.substr(0, seen.find('=') + 1);
        std::erase_if(environment, [&](const std::string& old) { return old.rfind(name, 0) == 0; });
        environment.push_back(seen);
    }
    const std::vector<std::string> arguments = ThroughEmulator(options.arguments);
    std::vector<char*> argv, envp;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    for (const auto& variable : environment)
        envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);

    // Standard error on a pseudo-terminal, as when a person watches the run.
    int terminal = -1;
    std::string terminal_name;
    if (options.errors_to_terminal) {
        terminal = posix_openpt(O_RDWR | O_NOCTTY);
        if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0)
            throw std::runtime_error("no pseudo-terminal");
        terminal_name = ptsname(terminal);
    }

    pid_t child = fork();
    if (child == 0) {
        if (options.close_input)
            close(STDIN_FILENO);
        else
            dup2(input_pipe[0], STDIN_FILENO);
        if (options.close_output) {
            close(STDOUT_FILENO);
        } else if (!options.output_path.empty()) {
            int output = open(options.output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(output, STDOUT_FILENO);
            close(output);
        } else {
            dup2(output_pipe[1], STDOUT_FILENO);
        }
        for (const auto& [resource, value] : options.limits) {
            struct rlimit limit = {value, value};
            setrlimit(resource, &limit);
        }
        signal(SIGINT, options.ignore_interrupt ? SIG_IGN : SIG_DFL);
        if (!options.errors_to_terminal)
            dup2(error_pipe[1], STDERR_FILENO);
        // Nothing of the test runner's leaks into the program. The
        // descriptors close at the exec, not before: a test runner that runs
        // under an emulator holds the emulator's own among them.
        for (int fd = 3; fd < 1024; ++fd) {
            if (!options.keep_descriptor_3 || fd != 3)
                fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
        if (options.signal_group)
            setpgid(0, 0);
        if (options.nonblocking_input)
            fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
        if (options.errors_to_terminal) {
            int slave = open(terminal_name.c_str(), O_RDWR | O_NOCTTY);
            dup2(slave, STDERR_FILENO);
            close(slave);
        }
        for (int fd : {input_pipe[0], input_pipe[1], output_pipe[0], output_pipe[1], error_pipe[0], error_pipe[1]})
            close(fd);
        if (!options.working_directory.empty() && chdir(options.working_directory.c_str()) != 0)
            _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(input_pipe[0]);
    close(output_pipe[1]);
    close(error_pipe[1]);

    int errors_source = error_pipe[0];
    if (options.errors_to_terminal) {
        // The terminal's end is read instead of the pipe, which nobody writes.
        close(error_pipe[0]);
        errors_source = terminal;
    }

    // The input is small; a program that stops early must not block the test.
    signal(SIGPIPE, SIG_IGN);
    if (options.input_delay_ms > 0)
        usleep(static_cast<useconds_t>(options.input_delay_ms) * 1000);
    ssize_t ignored = write(input_pipe[1], options.input.data(), options.input.size());
    (void)ignored;
    bool interrupted = false;
    if (!options.interrupt_when)
        close(input_pipe[1]);

    ProcessResult result;
    bool output_open = true, errors_open = true;
    int waited_ms = 0;
    while (output_open || errors_open) {
        // A stream that has ended is no longer asked, or it would be ready for ever.
        pollfd fds[2] = {{output_open ? output_pipe[0] : -1, POLLIN, 0}, {errors_open ? errors_source : -1, POLLIN, 0}};
        int ready = poll(fds, 2, 100);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready == 0 && (waited_ms += 100) >= options.timeout_ms) {
            // A hang is a failure of its own, not a stuck test run.
            kill(child, SIGKILL);
            result.timed_out = true;
            break;
        }
        if (output_open && (fds[0].revents & (POLLIN | POLLHUP)))
            DrainInto(output_pipe[0], result.output, output_open);
        if (options.interrupt_when && !interrupted && options.interrupt_when(result.output)) {
            interrupted = true;
            kill(options.signal_group ? -child : child, options.interrupt_signal);
            usleep(100000);
            ignored = write(input_pipe[1], options.input_after_interrupt.data(), options.input_after_interrupt.size());
            close(input_pipe[1]);
        }
        if (errors_open && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)))
            DrainInto(errors_source, result.errors, errors_open);
        // A terminal stays open as long as the test holds it: the end of the
        // output is the end of the run.
        if (options.errors_to_terminal && !output_open && errors_open && (fds[1].revents & POLLIN) == 0)
            errors_open = false;
    }
    close(output_pipe[0]);
    close(errors_source);
    if (options.interrupt_when && !interrupted)
        close(input_pipe[1]);

    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    if (WIFEXITED(status))
        result.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

ProcessResult RunMirvel(const ProcessOptions& options)
{
    ProcessOptions with_program = options;
    with_program.arguments.insert(with_program.arguments.begin(), MIRVEL_EXECUTABLE);
    return RunProgram(with_program);
}

ProcessResult RunMirvelFind(
    const std::vector<std::string>& arguments, const std::string& input, const std::vector<std::string>& environment)
{
    ProcessOptions options;
    options.arguments = {MIRVEL_FIND_EXECUTABLE};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    options.input = input;
    options.environment = environment;
    return RunProgram(options);
}

std::vector<std::string> PinnedClock(const std::string& local_time)
{
    return {"LD_PRELOAD=" MIRVEL_PINNED_CLOCK, "MIRVEL_TEST_CLOCK=" + local_time};
}

std::vector<std::string> AsUnprivilegedUser(
    const std::vector<std::string>& command, const std::vector<std::string>& environment)
{
    std::vector<std::string> arguments;
    if (geteuid() == 0)
        arguments = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    arguments.push_back("/usr/bin/env");
    arguments.insert(arguments.end(), environment.begin(), environment.end());
    arguments.insert(arguments.end(), command.begin(), command.end());
    return arguments;
}

std::string UnprivilegedUserMissing()
{
    if (geteuid() == 0 && access("/usr/bin/setpriv", X_OK) != 0)
        return "setpriv is not installed (Debian package util-linux)";
    return "";
}

std::string Lines(const std::string& first, const std::string& second) { return first + "\r\n" + second + "\r\n"; }

} // namespace test_support

} // namespace mirvel
