// A count with its English noun, the noun in the singular for one: counted(1, "view", "views") is "1 view",
// counted(3, "view", "views") "3 views". Japanese texts have no plural and take the number alone.
#pragma once

#include <string>

inline std::string counted(long long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}
