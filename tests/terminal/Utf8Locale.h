#pragma once
#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace quokka::terminal {

// Widths come from the C library, which needs a UTF-8 locale as the terminal sets one; the
// suite puts the test program's own back when it ends.
class Utf8Locale : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        previous = std::setlocale(LC_CTYPE, nullptr);
        ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    }
    static void TearDownTestSuite() { std::setlocale(LC_CTYPE, previous.c_str()); }
    static inline std::string previous;
};

} // namespace quokka::terminal
