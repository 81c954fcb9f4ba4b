/*
 * Passes the command line to PomeladeMain and returns its result.
 */
#include "game/core/Launcher.h"

int main(int argc, char** argv) { return PomeladeMain(argc, argv); }
