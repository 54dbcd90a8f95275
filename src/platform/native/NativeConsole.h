#pragma once

#include <string>

// The terminal of a command-line program: password prompts without echo, and Ctrl+C / SIGTERM (Windows: Ctrl+C,
// Ctrl+Break, closing the console) turned into a call the program can act on.
namespace Native {

// True when standard input is a terminal (a console on Windows).
bool StdinIsTerminal();

// Reads one line from the terminal without showing what is typed; the line end is not kept. False at the end
// of input or when standard input is no terminal.
bool ReadSecretLine(std::string* line);

// The value of the environment variable `name`, which is then removed, its text overwritten where the process
// received it (POSIX: what /proc/PID/environ shows), so that neither a child nor a reader of that file sees it.
std::string TakeSecretFromEnvironment(const char* name);

// From now on a stop request calls `onStop` (on a thread of its own, never inside a signal handler) instead of
// ending the process. Once per process.
void OnStopRequest(void (*onStop)());

}  // namespace Native
