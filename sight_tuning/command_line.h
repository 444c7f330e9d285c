// The command-line habits both sight-tuning commands follow: options as
// --name VALUE or --name=VALUE, each given once; -h or --help anywhere
// (before a --) printing the usage on standard output, and --version the
// version, with exit status 0; usage errors on standard error naming the
// argument with exit status 2, runtime failures with their reason and exit
// status 1, output files written whole or not at all, and a failed write
// to standard output reported.
#pragma once

#include <map>
#include <string>
#include <vector>

struct CommandLine {
    std::map<std::string, std::string> options; // by name, without the dashes
    std::vector<std::string> operands;
};

// The version the tools and the modules carry (the project's).
constexpr char toolsVersion[] = GUNNER_VERSION;

// The options a command takes, each with a value, by name without dashes.
// Prints `usage` and exits 0 on -h or --help, and "COMMAND VERSION" on
// --version; exits 2 on an unknown option, one without its value, or one
// given twice.
CommandLine parseCommandLine(int argc, char** argv, const char* command, const std::vector<std::string>& names,
                             const char* usage);

// A usage error: "COMMAND: MESSAGE" and a pointer to --help on standard
// error, exit status 2.
[[noreturn]] void usageError(const char* command, const std::string& message);
// A runtime failure: "COMMAND: MESSAGE" on standard error, exit status 1.
[[noreturn]] void runtimeFailure(const char* command, const std::string& message);

// A decimal number from an option's value (decimal_number.h), or a usage
// error naming the option and why.
double numberOption(const char* command, const std::string& name, const std::string& text);

// Makes standard output's buffered text reach it, exiting with status 1
// when it cannot be written (a full disk, a closed pipe).
void finishStandardOutput(const char* command);

// A file written under a temporary name beside its path and renamed over
// it once complete: a reader never sees part of it, and a failed write
// leaves whatever was there before.
struct PendingFile {
    std::string path, temporary;
};
// A temporary name beside `path`, for the writer to fill. It is kept in a
// list of temporary files until committed or discarded, which an
// interruption removes (removeTemporariesOnSignals).
PendingFile pendingFile(const std::string& path);
// Renames every pending file into place (each fully written), or removes
// them all and returns false with the reason in `error`.
bool commitFiles(const std::vector<PendingFile>& files, std::string& error);
void discardFiles(const std::vector<PendingFile>& files);
// Another temporary file to remove on an interruption, until forgotten.
void holdTemporary(const std::string& path);
void forgetTemporary(const std::string& path);
// On SIGINT, SIGTERM or SIGHUP: the temporary files held are removed, and
// `folder` too where it is given and then empty, before the signal ends
// the command as it would have.
void removeTemporariesOnSignals(const std::string& folder = "");
