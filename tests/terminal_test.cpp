// Runs mirvel on a real pseudo-terminal: the terminal echoes what is typed,
// and Ctrl-C there is the keyboard break.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "run_fixture.h"

namespace mirvel {

namespace {

using namespace test_support;

class TerminalTest : public CatalogueRunTest {
protected:
    // Starts mirvel as the leader of a new session on a fresh terminal.
    void Start(bool echo_control)
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        std::string slave_name = ptsname(master);
        child = fork();
        if (child == 0) {
            setsid();
            int slave = open(slave_name.c_str(), O_RDWR);
            ioctl(slave, TIOCSCTTY, 0);
            struct termios settings;
            tcgetattr(slave, &settings);
            if (echo_control)
                settings.c_lflag |= ECHOCTL;
            else
                settings.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL);
            tcsetattr(slave, TCSANOW, &settings);
            dup2(slave, 0);
            dup2(slave, 1);
            dup2(slave, 2);
            if (slave > 2)
                close(slave);
            close(master);
            std::vector<std::string> variables = PinnedDate();
            variables.push_back("PATH=/usr/bin:/bin");
            variables.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
            signal(SIGINT, SIG_DFL);
            ExecProgram({MIRVEL_EXECUTABLE, "/S" + source, "/D" + catalogue}, &variables);
        }
    }

    // Reads what the terminal shows until it contains text, or a timeout.
    bool WaitFor(const std::string& text)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (shown.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            pollfd ready = {master, POLLIN, 0};
            if (poll(&ready, 1, 100) <= 0)
                continue;
            char chunk[512];
            ssize_t count = read(master, chunk, sizeof chunk);
            if (count <= 0)
                return shown.find(text) != std::string::npos;
            shown.append(chunk, static_cast<std::size_t>(count));
        }
        return true;
    }

    // Its exit status once the terminal closes; a program still running
    // then is killed, a failure of its own rather than a test that hangs.
    int Finish()
    {
        WaitFor("\x01never\x01"); // drain until the terminal closes
        int status = 0;
        pid_t ended = 0;
        for (int tries = 0; tries < 50 && (ended = waitpid(child, &status, WNOHANG)) == 0; ++tries)
            usleep(100'000);
        if (ended == 0) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
        close(master);
        return ended != 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void Type(const std::string& keys)
    {
        ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    int master = -1;
    pid_t child = -1;
    std::string shown;
};

TEST_F(TerminalTest, TheTerminalEchoesTheNumberAndNoExtraLineEndFollows)
{
    AddSource("M.TXT", "plain\r\n");
    Start(true);
    ASSERT_TRUE(WaitFor("?  "));
    Type("12\n");
    EXPECT_EQ(Finish(), 0);
    // The terminal turns each line feed into CR LF.
    EXPECT_EQ(shown, "\r\nNummer der Diskette ?  12\r\nM.TXT\r\n");
    EXPECT_EQ(Catalogue(), PinnedClosingLine);
}

TEST_F(TerminalTest, CtrlCAtThePromptEndsWithStatus255)
{
    for (bool echo_control : {true, false}) {
        shown.clear();
        Start(echo_control);
        ASSERT_TRUE(WaitFor("?  "));
        Type("12"); // typed but not yet entered: discarded
        ASSERT_TRUE(WaitFor("?  12"));
        Type("\x03");
        EXPECT_EQ(Finish(), 255);
        // With ECHOCTL the terminal has shown "^C" itself and mirvel adds only
        // the line end; without it the terminal echoes the raw byte.
        EXPECT_EQ(
            shown, echo_control ? "\r\nNummer der Diskette ?  12^C\r\n" : "\r\nNummer der Diskette ?  12\x03^C\r\n")
            << "ECHOCTL " << echo_control;
        EXPECT_FALSE(Exists(catalogue));
    }
}

} // namespace

} // namespace mirvel
