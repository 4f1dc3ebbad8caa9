#ifndef THREEPOINTS_BENCH_REPORT_H
#define THREEPOINTS_BENCH_REPORT_H

#include "bench/measures.h"
#include "bench/statistics.h"

#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace bench {

// One line of the table. A line with a target carries the figure that the
// target judges.
struct Row {
    std::string measure;
    std::string program;
    std::string floor;
    std::string ratio;
    std::optional<Target> target;
    double figure = NAN;
};

// The table's lines, from the results.
std::vector<Row> tableRows(const Results &results);

// How many of the lines' targets were missed.
int targetsMissed(const std::vector<Row> &rows);

// The table with its verdicts, the machine it ran on, how the figures were
// taken, and how many targets were met and missed.
void printTable(std::ostream &out, const Results &results, const std::vector<Row> &rows,
                bool quick);

// The results and the verdicts as JSON.
std::string toJson(const Results &results, const std::vector<Row> &rows, bool quick);

} // namespace bench

#endif
