/*
 * Splits a tool's arguments into options and operands, and carries its output files through
 * temporaries to their final names. Misuse ends the process with status 2, a failure while running
 * with status 1. A file goes through pendingFile, which names and holds its temporary, then the
 * caller's writing, then commitFiles or discardFiles. The held names sit in fixed arrays, which
 * onSignal reads to remove what an interrupted run leaves.
 */
#include "command_line.h"

#include "decimal_number.h"

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

bool known(const std::vector<std::string>& names, const std::string& name)
{
    for (const std::string& n : names)
        if (n == name)
            return true;
    return false;
}

} // namespace

void usageError(const char* command, const std::string& message)
{
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", command, message.c_str(), command);
    std::exit(2);
}

void runtimeFailure(const char* command, const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", command, message.c_str());
    std::exit(1);
}

CommandLine parseCommandLine(int argc, char** argv, const char* command, const std::vector<std::string>& names,
                             const char* usage)
{
    // Help or the version wherever they stand among the options, before any
    // other argument is judged.
    for (int i = 1; i < argc && std::string(argv[i]) != "--"; ++i) {
        const std::string argument = argv[i];
        if (argument == "-h" || argument == "--help") {
            std::fputs(usage, stdout);
            finishStandardOutput(command);
            std::exit(0);
        }
        if (argument == "--version") {
            std::printf("%s %s\n", command, toolsVersion);
            finishStandardOutput(command);
            std::exit(0);
        }
    }
    CommandLine line;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // A lone "-" is an operand, being shorter than two characters, and so is everything after
        // "--".
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            line.operands.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument.rfind("--", 0) != 0)
            usageError(command, "unknown option '" + argument + "'");
        const std::size_t equals = argument.find('=');
        // For "--range=5" the '=' is at 7, so 7 - 2 = 5 characters from position 2 give "range".
        const std::string name = argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        if (!known(names, name))
            usageError(command, "unknown option '--" + name + "'");
        if (line.options.count(name))
            usageError(command, "option '--" + name + "' is given more than once");
        if (equals != std::string::npos) {
            line.options[name] = argument.substr(equals + 1);
        } else {
            if (i + 1 >= argc)
                usageError(command, "option '--" + name + "' wants a value");
            // The next argument is taken unjudged, so a negative number such as "-5" can be a
            // value, though as an operand it would be refused.
            line.options[name] = argv[++i];
        }
    }
    return line;
}

double numberOption(const char* command, const std::string& name, const std::string& text)
{
    double value = 0;
    const NumberReading reading = readDecimal(text, value);
    if (reading != NumberReading::number)
        usageError(command, "--" + name + " " + numberProblem(text, reading));
    return value;
}

void finishStandardOutput(const char* command)
{
    // Output is buffered, so a full disk may show only at the flush; ferror also catches a write
    // that failed earlier.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        runtimeFailure(command, std::string("cannot write standard output: ") + std::strerror(errno));
}

namespace {

// The temporary files held, as C strings a signal handler can use.
constexpr std::size_t heldCapacity = 8;
// Includes the terminating zero: the longest path held has 4095 characters.
constexpr std::size_t heldLength = 4096;
char held[heldCapacity][heldLength];
volatile std::sig_atomic_t heldUsed[heldCapacity];
char folderToRemove[heldLength];

// Files go before the folder, since rmdir removes only an empty one. Raising the signal again
// under its default action lets the parent process see a death by that signal, not an ordinary
// exit.
void onSignal(int signal)
{
    for (std::size_t i = 0; i < heldCapacity; ++i)
        if (heldUsed[i])
            unlink(held[i]);
    if (folderToRemove[0] != '\0')
        rmdir(folderToRemove);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

void holdTemporary(const std::string& path)
{
    for (std::size_t i = 0; i < heldCapacity; ++i)
        if (!heldUsed[i] && path.size() < heldLength) {
            std::memcpy(held[i], path.c_str(), path.size() + 1);
            // Set only after the copy, so that a signal arriving between the two finds no slot
            // marked used with half a name.
            heldUsed[i] = 1;
            return;
        }
}

void forgetTemporary(const std::string& path)
{
    for (std::size_t i = 0; i < heldCapacity; ++i)
        if (heldUsed[i] && path == held[i])
            heldUsed[i] = 0;
}

void removeTemporariesOnSignals(const std::string& folder)
{
    if (folder.size() < heldLength)
        std::memcpy(folderToRemove, folder.c_str(), folder.size() + 1);
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        std::signal(s, onSignal);
}

PendingFile pendingFile(const std::string& path)
{
    // The temporary lies in the target's own folder, so the rename need not cross file systems;
    // the process id keeps simultaneous runs apart. In process 321, "out.txt" gets
    // "out.txt.partial.321". No file is created here.
    PendingFile f{path, path + ".partial." + std::to_string(getpid())};
    holdTemporary(f.temporary);
    return f;
}

bool commitFiles(const std::vector<PendingFile>& files, std::string& error)
{
    for (const PendingFile& f : files) {
        if (std::rename(f.temporary.c_str(), f.path.c_str()) != 0) {
            // The message is built before discardFiles, whose own calls may change errno.
            error = "cannot write " + f.path + ": " + std::strerror(errno);
            discardFiles(files);
            return false;
        }
        forgetTemporary(f.temporary);
    }
    return true;
}

void discardFiles(const std::vector<PendingFile>& files)
{
    for (const PendingFile& f : files) {
        // After a partial commit some temporaries are already renamed; removing those names fails,
        // and the result is ignored.
        std::remove(f.temporary.c_str());
        forgetTemporary(f.temporary);
    }
}
