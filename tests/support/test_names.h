#pragma once

// Parameterised tests name and print their cases by the case's `name`, so
// test lists and failures read "HX41", not an object dump.

#include <ostream>
#include <string>
#include <string_view>

namespace morvane::test {

// Name generator for INSTANTIATE_TEST_SUITE_P.
struct CaseName {
    template <typename Info>
    std::string operator()(const Info& info) const {
        return std::string(info.param.name);
    }
};

// Found by argument lookup where a test file brings it in with
// `using morvane::test::PrintTo;` next to its cases.
template <typename Case>
requires requires(const Case& c) { std::string_view(c.name); }
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

}  // namespace morvane::test
