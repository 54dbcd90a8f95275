/*
 * Hands the process arguments to Startup::Run and exits with its result.
 */
#include "shell/Startup.h"

int main(int argc, char** argv) { return Startup::Run(argc, argv); }
