#pragma once
// The table at the end of `./dev.sh bench`, as bench-summary makes it: the
// list of figures that have a baseline (tools/bench-ratios.txt), each
// program's results as Google Benchmark writes them (JSON), and what the
// table says of them. The syntax of the list is described in BenchSummary.cpp.
#include <json/json.h>

#include <functional>
#include <istream>
#include <map>
#include <string>
#include <vector>

namespace BenchSummary {

// One line of the list: work | program | ours | baseline | goal.
struct Row {
    std::string work, program, ours, baseline, goal;
};

// The rows of a list, or false with `error` ("<where>:<line>: ...").
bool ReadRows(std::istream& in, const std::string& where, std::vector<Row>& rows, std::string& error);
bool ReadRows(const std::string& path, std::vector<Row>& rows, std::string& error);

// What a figure is: a time (ns), a percent or a plain number.
enum class Kind { Time, Percent, Number };

// The results of one program: every benchmark's entry by name; for
// repeated runs the median aggregate stands for the name.
class Results {
public:
    // From the text of a results file, or from the file; false when it
    // cannot be read (the results are then empty, and Error says why).
    bool Parse(const std::string& text);
    bool Load(const std::string& path);
    const std::string& Error() const { return error_; }

    // The figure (ns, or the counter's value) of `wanted`, or NaN with `why`.
    double Figure(const std::string& wanted, std::string& why, Kind& kind) const;
    // The figures of a name with "*" in it, one for each index the "*"
    // stands for (digits) that has one, by index; empty with `why` if none.
    // With `steal`, the host's steal its program recorded during each of
    // those runs ("steal_percent"), by index; NaN where it has none.
    std::map<long, double> Figures(const std::string& wanted, std::string& why, Kind& kind,
                                   std::map<long, double>* steal = nullptr) const;
    // The runs of a name with "*" in it that failed or ran without the
    // figure wanted: why, by index.
    std::map<long, std::string> Failures(const std::string& wanted) const;
    // The complexity fitted to `wanted` (see BenchSummary.cpp), or empty with
    // `why` ("not run", "error: ..."); `note` says what it was fitted on where
    // a line under the row should tell (sizes run in rounds), else is empty.
    std::string BigO(const std::string& wanted, std::string& why, std::string& note) const;

private:
    std::multimap<std::string, Json::Value> runs_;
    std::map<std::string, Json::Value> medians_;
    std::map<std::string, std::string> bigO_;
    std::map<std::string, std::string> errors_;
    std::string error_;
};

struct Summary {
    // The header first, then a line for each row, and, under a row whose
    // ratio is a median of pairs or whose figure is the least of rounds, a
    // note line (and one more when its goal was not judged): work, ours,
    // baseline, ratio, goal, met.
    std::vector<std::vector<std::string>> table;
    // For each goal not met: the row, its figure and the goal, in one line.
    std::vector<std::string> missed;
    // For each goal not judged (too few of its wall-time pairs or rounds
    // were left once those during which the host took the processors were
    // set aside): the row and the host's steal, in one line.
    std::vector<std::string> notJudged;
};

// The table of `rows`; `resultsOf` gives a program's results by its name.
Summary Summarize(const std::vector<Row>& rows, const std::function<const Results&(const std::string&)>& resultsOf);

// The text bench-summary prints: the table, a line for each goal not met
// and for each not judged, then "N of the goals not met" and last "N of the
// goals not judged".
std::string Print(const Summary& summary);

// bench-summary's exit status for the table: 0 when every goal was met, 1
// when one was not (a goal whose figure is missing is not met), else 3 when
// one was not judged.
int ExitStatus(const Summary& summary);

// bench-summary itself: the table of the list at `listPath` and of the
// results files in `folder` ("<program>.json"), printed into `out`, what it
// could not read into `err`; its exit status, 2 when the list cannot be read.
int Run(const std::string& listPath, const std::string& folder, std::string& out, std::string& err);

} // namespace BenchSummary
