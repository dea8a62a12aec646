// ctgroots-cli: the roots of W = h*ctg(W*L) without a window.
#include <unistd.h>

#include <string>
#include <vector>

#include "fp_env.h"
#include "program.h"

int main(int argc, char** argv) {
    ctg::SetFloatingPointEnvironment();
    const std::vector<std::string> args(argv + 1, argv + argc);
    return ctg::RunProgram(args, ctg::ProgramStreams{1, 2, ::isatty(2) == 1});
}
