#ifndef THREEPOINTS_CASE_TABLES_PLACEHOLDERS_H
#define THREEPOINTS_CASE_TABLES_PLACEHOLDERS_H

#include <map>
#include <string>
#include <vector>

namespace case_tables {

// Placeholders in a table of cases (the tests' rows, the fuzz's vectors),
// such as "{dir}", stand for what only a running program knows; each one
// found in a text is replaced by its value.
using Placeholders = std::map<std::string, std::string>;
std::string substitute(std::string text, const Placeholders &values);
std::vector<std::string> substitute(std::vector<std::string> texts, const Placeholders &values);

} // namespace case_tables

#endif
