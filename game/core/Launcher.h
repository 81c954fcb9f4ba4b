#pragma once
// The program's entry: flags, the runtime, the first scene object, the shell.

/// Runs Pomelade with the given command line; returns the process exit status.
int PomeladeMain(int argc, const char* const* argv);
