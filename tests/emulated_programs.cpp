// This build's programs started through the emulator of a cross build
// (qemu-user), from the places that start them (RunProgram, ExecProgram).
#include <algorithm>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "test_support.h"

extern char** environ;

namespace mirvel {

namespace test_support {

namespace {

// The emulator's words, given by the build as one string with ';' between.
std::vector<std::string> EmulatorWords()
{
    std::vector<std::string> words;
    std::string_view given = MIRVEL_EMULATOR;
    while (!given.empty()) {
        std::size_t end = std::min(given.find(';'), given.size());
        if (end > 0)
            words.emplace_back(given.substr(0, end));
        given.remove_prefix(std::min(end + 1, given.size()));
    }
    return words;
}

bool IsBuiltProgram(const std::string& argument)
{
    return argument == MIRVEL_EXECUTABLE || argument == MIRVEL_FIND_EXECUTABLE;
}

} // namespace

// A preload built for the target (the pinned clock) goes to the emulated program, which
// qemu-user starts with the variables of QEMU_SET_ENV: the host's loader,
// which starts the emulator, cannot load it.
std::string VariableForEmulator(const std::string& variable)
{
    if (!Emulator().empty() && variable.rfind("LD_PRELOAD=", 0) == 0)
        return "QEMU_SET_ENV=" + variable;
    return variable;
}

const std::vector<std::string>& Emulator()
{
    static const std::vector<std::string> words = EmulatorWords();
    return words;
}

std::string EmulatorHides(const std::string& what)
{
    if (Emulator().empty())
        return "";
    return what + " would see the emulator (" + Emulator()[0] + "), not the program it runs";
}

std::vector<std::string> ThroughEmulator(const std::vector<std::string>& command)
{
    std::vector<std::string> through;
    for (const std::string& argument : command) {
        if (IsBuiltProgram(argument))
            through.insert(through.end(), Emulator().begin(), Emulator().end());
        through.push_back(VariableForEmulator(argument));
    }
    return through;
}

void ExecProgram(const std::vector<std::string>& command, const std::vector<std::string>* environment)
{
    std::vector<std::string> arguments = ThroughEmulator(command), variables;
    std::vector<char*> argv, envp;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    if (environment != nullptr) {
        for (const auto& variable : *environment)
            variables.push_back(VariableForEmulator(variable));
        for (const auto& variable : variables)
            envp.push_back(const_cast<char*>(variable.c_str()));
        envp.push_back(nullptr);
    }
    execve(argv[0], argv.data(), environment != nullptr ? envp.data() : environ);
    _exit(127);
}

} // namespace test_support

} // namespace mirvel
