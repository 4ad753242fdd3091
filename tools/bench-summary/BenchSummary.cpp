// bench-summary: the one table at the end of `./dev.sh bench`. Reads the
// JSON results the benchmark programs wrote (one file per program, named
// after it) and the list of figures that have a baseline, and prints, for
// each, the work, our figure, the baseline, their ratio and the goal; then a
// line for each goal not met (the row, its figure and the goal) and for each
// goal not judged (the row and the host's steal during its runs), and last
// "N of the goals not met" and "N of the goals not judged". It exits with 0
// when every goal was met, 1 when one was not, 3 when none was missed but
// some were not judged, and 2 when it could not make the table (no list, a
// list it cannot read); results it cannot read leave their figures missing.
//
// Each line of the list (tools/bench-ratios.txt) is
//   work | program | ours | baseline | goal
// with '#' starting a comment. `ours` and `baseline` name a benchmark of the
// program as Google Benchmark reports it (for repeated runs the median is
// taken, else the run itself). A name may end in
//   @counter   its time divided by that counter (a cost per item), or by
//              the number given ("@10000"),
//   #counter   the value of that counter instead of its time (microseconds
//              when the counter's name ends in "_us", percent of a core when
//              it ends in "_percent", else a plain number),
//   ~cpu       its processor time instead of its wall time.
// A "*" in both names stands for the index of a pair: the program ran ours
// and the baseline in turns ("name/pair:1" of each, then "name/pair:2", ...,
// see Tests/Support/QrvBench/InterleavedPairs.h). The row's ratio is then
// the median of the pairs' ratios, ours and the baseline the medians of
// their sides, and a note under the row says how many pairs and the range
// of their ratios; a pair with a side missing is left out.
// A "*" in `ours` only stands for the index of a round: the program ran it
// several times over its run ("name/round:1", "name/round:2", ...). Ours is
// the least of the rounds' figures, beside the one baseline, with a note
// under the row (how many rounds, their least and largest figure); a round
// that failed leaves the row without a figure.
// `baseline` may be "BigO": the row shows the complexity Google Benchmark
// fitted for `ours` (Complexity()), and the goal is the complexity wanted,
// or several that will do ("N or NlgN"). With "#counter" the complexity is
// fitted here, the same way, to that counter over the family's sizes
// ("name/N"), each size's least value over its repetitions: a count (of
// allocations, say) fits the same from run to run, where times move with the
// machine's load. A family run in rounds ("name/N/round:R", every size once
// a round, the rounds one after the other) is fitted to each size's share of
// its round's sum, the median over the rounds: that is how "#cpu_time" fits
// the thread's processor time ("#real_time" the wall time), which a slow
// stretch of the machine moves for every size of a round alike, and a note
// under the row says so. A size or round that
// failed, or ran without the counter, leaves the family without a fit. The
// fit weighs every size alike (the least relative error, where Google
// Benchmark's own takes the least absolute one, which the largest sizes
// decide alone).
// `goal` is the largest ratio wanted ("1.05"), or a bound on our figure
// itself ("<2ms"), "-" when none was named. A goal whose figure is missing
// (not run, an error) is not met.
// Each run of a pair or a round carries the host's steal during it, in
// percent of the processors' time ("steal_percent", Tests/Support/QrvBench/
// HostSteal.h): on a virtual machine the host may hold the processors, and a
// wall time then tells of the host, not of the code. Of a row whose figure
// is a wall time (not "~cpu", "#cpu_time" or a counter other than one in
// microseconds), a pair during either side of which, or a round during
// which, the steal was above 1 % is set aside, and so is one without a
// figure of it, which cannot be told clean. The row is judged on the rest
// when at least 5 pairs or 3 rounds remain (on all of them when none was set
// aside); otherwise its goal is not judged, the row shows the figures of all
// of them, and a line under it reads "not judged: the host took N % of the
// processors during its rounds", N the median steal of all of its pairs or
// rounds. A goal missed wins over one not judged: the status is then 1. A
// complexity is fitted on all of its sizes and rounds (its goals are on
// counts and processor time).
#include "Summary.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench-summary RATIOS_FILE RESULTS_FOLDER\n");
        return 2;
    }
    std::string out, err;
    const int status = BenchSummary::Run(argv[1], argv[2], out, err);
    std::fputs(err.c_str(), stderr);
    std::fputs(out.c_str(), stdout);
    return status;
}
