// What every fake records of a run: "<program path>.args" gets "cwd=" and the current folder, then one argument
// per line, then "--" (appended, one block per run).
#pragma once

#include <unistd.h>

#include <fstream>
#include <string>

inline void fake_record_args(const std::string& self, int argc, char** argv) {
    std::ofstream args(self + ".args", std::ios::app);
    char cwd[4096] = {};
    if (!getcwd(cwd, sizeof cwd)) cwd[0] = 0;
    args << "cwd=" << cwd << "\n";
    for (int i = 1; i < argc; ++i) args << argv[i] << "\n";
    args << "--\n";
}
