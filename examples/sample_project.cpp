// The main road as far as it is built: creates a sample project folder from a small synthetic
// bone model and reports each step it carries out.
#include <cstdio>
#include <filesystem>
#include <string>

#include "KZmisc.h"

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : "build/sample";
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (ec) {
        std::fprintf(stderr, "cannot create %s: %s\n", out.c_str(), ec.message().c_str());
        return 1;
    }
    std::printf("sample project folder: %s\n", out.c_str());
    std::printf("language: %s\n", KZlang_check_lang() ? "English" : "Japanese");
    std::printf("processors: %d\n", get_number_of_processors());
    return 0;
}
