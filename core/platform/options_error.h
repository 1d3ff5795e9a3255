#pragma once
// A bad command line (an unknown option, a missing value, a bad --keys token): the program
// says so on standard error and ends with exit code 2.
#include <string>

struct OptionsError {
    std::string message;
};
