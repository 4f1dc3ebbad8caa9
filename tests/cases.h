#ifndef THREEPOINTS_TESTS_CASES_H
#define THREEPOINTS_TESTS_CASES_H

#include "case_tables/placeholders.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

// Tables of cases: each row of a parameterised test derives from Row, so that
// GoogleTest names the test and prints the row by its name.
namespace cases {

struct Row {
    const char *name;

    friend std::ostream &operator<<(std::ostream &out, const Row &row) { return out << row.name; }
};

// The test-name generator for INSTANTIATE_TEST_SUITE_P.
struct RowName {
    template <typename Parameter>
    std::string operator()(const ::testing::TestParamInfo<Parameter> &info) const
    {
        return info.param.name;
    }
};

// Placeholders in a table, such as "{dir}", stand for what only a running
// test knows (shared with the fuzz's vectors).
using case_tables::Placeholders;
using case_tables::substitute;

} // namespace cases

#endif
