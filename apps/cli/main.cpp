// varnholt: the dialogue program when started without arguments, the command line with them.
#include "cli/command_line.hpp"
#include "dialogue/program.hpp"

int main(int argc, char** argv) { return argc <= 1 ? dialogue::runProgram() : cli::runCommandLine(argc, argv); }
