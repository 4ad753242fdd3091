// The benchmark table's reading of its list and of the programs' results,
// on small results written here as Google Benchmark writes them.
#include "Summary.h"

#include <QrvTest/TempFolder.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using BenchSummary::Results;
using BenchSummary::Row;

// One run's entry: its name, wall time in ns, and further members ("counter": value).
std::string Entry(const std::string& name, double ns, const std::string& more = "")
{
    // The stream writes a double with six significant digits, so 1e9 becomes 1e+09, which is still
    // a JSON number, and 16320 stays whole. A time with more digits than that would be rounded
    // before the reader sees it.
    std::ostringstream out;
    // Wall and processor time get the same value, so a row that compares a run's time with its own
    // "~cpu" reads 1.00. The text of `more` goes in as it stands, without a leading comma, which
    // is added here only when there is something to add. Nothing is escaped, so a case can also
    // pass members that are not strict JSON, such as a bare NaN.
    out << R"({"name": ")" << name << R"(", "run_name": ")" << name << R"(", "run_type": "iteration", "real_time": )"
        << ns << R"(, "cpu_time": )" << ns << R"(, "time_unit": "ns")" << (more.empty() ? "" : ", " + more) << "}";
    return out.str();
}

// The entry of a run that stopped with an error: it carries no time at all, so a figure can't be
// taken from it by mistake and the message has to come through. The message is pasted unescaped
// and must hold no quote or backslash.
std::string Failed(const std::string& name, const std::string& message)
{
    return R"({"name": ")" + name + R"(", "run_name": ")" + name +
           R"(", "run_type": "iteration", "error_occurred": true, "error_message": ")" + message + R"("})";
}

// Wraps the runs into a whole results file. The runs are pasted without a check, which lets a case
// put in something that is no entry, such as a bare 3, and see it refused.
std::string ResultsOf(const std::vector<std::string>& runs)
{
    std::string text = R"({"context": {"date": "now"}, "benchmarks": [)";
    // The comma goes before each run but the first, since JSON allows none after the last; an
    // empty list of runs gives an empty "benchmarks".
    for (std::size_t i = 0; i < runs.size(); ++i)
        text += (i == 0 ? "" : ", ") + runs[i];
    return text + "]}";
}

// The member of a run that tells the host's steal during it (percent), on a
// quiet host unless given; none for NaN.
constexpr double Quiet = 0.2;
// An empty text for NaN means the run has no "steal_percent" member, which is another case than a
// steal of 0. A negative percent is written as it is, so that the reader's handling of it can be
// tested.
std::string Steal(double percent)
{
    // NaN has to be caught here, as to_string would write it as "nan", which is no JSON number.
    return std::isnan(percent) ? "" : R"("steal_percent": )" + std::to_string(percent);
}

// `steal[i]` when given, else a quiet host's.
double StealAt(const std::vector<double>& steal, std::size_t i) { return i < steal.size() ? steal[i] : Quiet; }

// Joins two lists of JSON members. The comma is put in only when both hold something; with one of
// them empty the other comes back alone, so a run without a steal leaves no stray comma behind.
std::string With(const std::string& more, const std::string& also)
{
    return more.empty() || also.empty() ? more + also : more + ", " + also;
}

// Runs "<name>/pair:1" ... of the given times, with "/real_time" as Google
// Benchmark names a benchmark timed on the wall clock, each with the host's
// steal during it.
std::vector<std::string> Pairs(const std::string& name, const std::vector<double>& ns, const std::string& more = "",
                               const std::vector<double>& steal = {})
{
    // Pairs are matched by the index in their name, so two lists made here pair up by position.
    // Take a's times 110, 120, 300, 120, 300, 120, 300, 140, 145 against 100 each, with a steal
    // above 1 % on either side in pairs 3, 5 and 7: the six left have the median ratio 1.20,
    // within 1.3, while all nine would give 1.40.
    std::vector<std::string> runs;
    // The index in the name starts at 1, the one in the vectors at 0. A `steal` shorter than `ns`
    // is filled up with the quiet value, so a caller may leave it out for the side that doesn't
    // matter.
    for (std::size_t i = 0; i < ns.size(); ++i)
        runs.push_back(
            Entry(name + "/pair:" + std::to_string(i + 1) + "/real_time", ns[i], With(more, Steal(StealAt(steal, i)))));
    return runs;
}

// Runs "<name>/round:1/iterations:1" ... with the given counter values and
// the host's steal during each.
std::vector<std::string> Rounds(const std::string& name, const std::string& counter, const std::vector<double>& values,
                                const std::vector<double>& steal = {})
{
    // Values 900, 2100, 3000, 2200, 2500 with steals 2.0, 0.3, 0.5, 0.9, 1.2 show what the steal
    // does: rounds 1 and 5 are set aside, although the 900 us of round 1 would meet a bound of 2
    // ms, and the least of the other three is 2.10 ms, a miss.
    std::vector<std::string> runs;
    // Each round has the same wall time of 1e9 ns, so a table that showed the time in place of the
    // counter would stand out at once.
    for (std::size_t i = 0; i < values.size(); ++i)
        runs.push_back(Entry(name + "/round:" + std::to_string(i + 1) + "/iterations:1", 1e9,
                             With("\"" + counter + "\": " + std::to_string(values[i]), Steal(StealAt(steal, i)))));
    return runs;
}

// Put into a list of steals, it makes a run without that member. It can't be told by comparing,
// since NaN is unequal to itself; Steal asks isnan.
const double None = NAN;

// Runs "<name>/<size>/round:<r>/min_time:0.100" of the sizes 1,000 to 16,000
// in rounds, one a round: each size's time is the size (in ns) times the
// round's factor for it.
std::vector<std::string> SizeRounds(const std::string& name, const std::vector<std::vector<double>>& factors)
{
    // Factors {1, 1, 1, 1.4, 1.4} give 1000, 2000, 4000, 11200 and 22400 ns. Beside two rounds
    // that are 1.4 times slower throughout, the least time of each size is just that bent row,
    // which looks like NlgN. The shares of the two even rounds agree, so they are the median of
    // the three, and the fit is N.
    std::vector<std::string> runs;
    for (std::size_t round = 0; round < factors.size(); ++round) {
        // The size starts again in each round, so rounds with equally many factors ran the same
        // sizes. Five factors reach 16,000.
        int size = 1000;
        for (const double factor : factors[round]) {
            // The size comes before the round in the name: sizes are told apart by the first part
            // and gathered into rounds by the second.
            runs.push_back(Entry(name + "/" + std::to_string(size) + "/round:" + std::to_string(round + 1) +
                                     "/min_time:0.100",
                                 size * factor));
            // Doubling adds 1 to the size's binary logarithm, so factors that rise by even steps,
            // such as 10, 11, 12, 13, 14, follow NlgN closely: lg 1000 is about 10 and lg 16000
            // about 14.
            size *= 2;
        }
    }
    return runs;
}

// The first list is taken by value and added to, so the caller's own list stays as it was. More
// than two lists are joined by nesting the calls.
std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One list with its results and all that the table must say of it. The expected texts are compared
// whole, so a change of wording or rounding in the table has to be made here as well.
struct Case {
    const char* what;
    int status;                                   // bench-summary's exit status: 1 when a goal is not met, else
                                                  // 3 when one is not judged
    std::string row;                              // the lines of the list
    // A program that a row names but this map lacks is read as one without results, not as an
    // error of the test.
    std::map<std::string, std::string> programs;  // results by program
    // A note under a row is a line of its own with as many cells as the others: its text in the
    // first and five empty ones.
    std::vector<std::vector<std::string>> lines;  // the table's lines under its header
    // The order between the two kinds counts: a miss comes first even where its row stands below
    // one that was not judged.
    std::vector<std::string> verdicts;            // the lines of the goals not met, then not judged
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Without it a failing case would be shown as a dump of its bytes instead of its description.
void PrintTo(const Case& c, std::ostream* out) { *out << c.what; }

// The fixture holds no state; it only ties the parameter type to the test, which then runs once
// for each element of Cases.
class SummaryCases : public ::testing::TestWithParam<Case> {};

// Takes a case the way the program goes, from the list's text to rows, from JSON to Results and
// from both to the summary, but without files; those are left to the test of Run below.
TEST_P(SummaryCases, TableGoalsNotMetAndExitStatus)
{
    const Case& c = GetParam();
    std::vector<Row> rows;
    std::string error;
    std::istringstream list(c.row);
    // An ASSERT, since a list that was refused leaves nothing worth comparing, and the reader's
    // own message tells more than the mismatches that would follow.
    ASSERT_TRUE(BenchSummary::ReadRows(list, "list", rows, error)) << error;
    // Filled completely before Summarize, which gets references into this map. Asking for a name
    // creates an empty Results, and Parse then fills it in place.
    std::map<std::string, Results> programs;
    for (const auto& [name, text] : c.programs)
        ASSERT_TRUE(programs[name].Parse(text)) << name;
    // Stands in for each program without results. It must outlive the call below, because the
    // function hands out a reference to it.
    const Results none;
    // The return type has to be spelled out: a lambda would otherwise return a copy, and the
    // reference that std::function passes on would point to a Results already destroyed.
    const auto summary = BenchSummary::Summarize(rows, [&](const std::string& program) -> const Results& {
        const auto found = programs.find(program);
        return found != programs.end() ? found->second : none;
    });
    // It must stop the test here: the next line steps over the header with begin() + 1, which is
    // undefined for an empty table.
    ASSERT_FALSE(summary.table.empty());
    // The header is left out of the comparison, so the cases needn't repeat it.
    EXPECT_EQ(std::vector<std::vector<std::string>>(summary.table.begin() + 1, summary.table.end()), c.lines);
    // Both lists are laid end to end in one vector, so that a verdict of the wrong kind fails as
    // surely as a missing one: their texts begin differently.
    std::vector<std::string> verdicts = summary.missed;
    verdicts.insert(verdicts.end(), summary.notJudged.begin(), summary.notJudged.end());
    EXPECT_EQ(verdicts, c.verdicts);
    // The status is worked out from the summary alone. With a miss and an unjudged goal side by
    // side it is 1, not 3.
    EXPECT_EQ(BenchSummary::ExitStatus(summary), c.status);
}

// The description of a case also becomes its test name, so two must not shrink to the same letters
// and digits. The first case of pairs shows why ratios are taken before the median: 100/100,
// 200/100, 300/400, 400/100 and 1000/500 give 1, 2, 0.75, 4 and 2, whose median is 2, while the
// medians of the sides, 300 and 100, would give 3. The table prints those two medians beside the
// 2.00, so its ratio need not be the quotient of its figures.
const Case Cases[] = {
    {"a plain ratio within its goal",
     0,
     "w | P | a | b | 1.5",
     {{"P", ResultsOf({Entry("a", 150), Entry("b", 100)})}},
     {{"w", "150.0 ns", "100.0 ns", "1.50", "1.5", "yes"}},
     {}},
    {"a plain ratio over its goal names the row, the figure and the goal",
     1,
     "w | P | a | b | 1.5",
     {{"P", ResultsOf({Entry("a", 160), Entry("b", 100)})}},
     {{"w", "160.0 ns", "100.0 ns", "1.60", "1.5", "no"}},
     {"goal not met: w: ratio 1.60, goal at most 1.5"}},
    {"pairs: the median of the pairs' ratios (2), not the ratio of the sides' medians (3)",
     0,
     "w | P | a/pair:* | b/pair:* | 2",
     {{"P", ResultsOf(Joined(Pairs("a", {100, 200, 300, 400, 1000}), Pairs("b", {100, 100, 400, 100, 500})))}},
     {{"w", "300.0 ns", "100.0 ns", "2.00", "2", "yes"},
      {"  median of 5 interleaved pairs (ratios 0.75 to 4.00)", "", "", "", "", ""}},
     {}},
    {"pairs: an even count takes the middle two",
     0,
     "w | P | a/pair:* | b/pair:* | 1.3",
     {{"P", ResultsOf(Joined(Pairs("a", {110, 120, 140, 150}), Pairs("b", {100, 100, 100, 100})))}},
     {{"w", "130.0 ns", "100.0 ns", "1.30", "1.3", "yes"},
      {"  median of 4 interleaved pairs (ratios 1.10 to 1.50)", "", "", "", "", ""}},
     {}},
    {"pairs: one with a side that failed fails the row, however well the others did",
     1,
     "w | P | a/pair:* | b/pair:* | 1.3",
     {{"P", ResultsOf(Joined(Pairs("a", {110, 120, 999, 140, 150}),
                             {Entry("b/pair:1/real_time", 100), Entry("b/pair:2/real_time", 100),
                              Failed("b/pair:3/real_time", "stopped"), Entry("b/pair:4/real_time", 100),
                              Entry("b/pair:5/real_time", 100)}))}},
     {{"w", "140.0 ns", "pair 3 error: stopped", "-", "1.3", "no"}},
     {"goal not met: w: no figure (baseline: pair 3 error: stopped), goal at most 1.3"}},
    {"pairs: one whose baseline did not run fails the row",
     1,
     "w | P | a/pair:* | b/pair:* | 2",
     {{"P", ResultsOf(Joined(Pairs("a", {100, 100, 100}), Pairs("b", {100, 100})))}},
     {{"w", "100.0 ns", "pair 3 not run", "-", "2", "no"}},
     {"goal not met: w: no figure (baseline: pair 3 not run), goal at most 2"}},
    {"pairs per item, over their goal: the missed line says it is a median",
     1,
     "w | P | a/pair:*@messages | b/pair:*@1000 | 1.3",
     {{"P", ResultsOf(Joined(Pairs("a", {2e6, 2.2e6, 1.8e6}, R"("messages": 1000)"), Pairs("b", {1e6, 1e6, 1e6})))}},
     {{"w", "2.00 us", "1.00 us", "2.00", "1.3", "no"},
      {"  median of 3 interleaved pairs (ratios 1.80 to 2.20)", "", "", "", "", ""}},
     {"goal not met: w: ratio 2.00, median of 3 interleaved pairs (ratios 1.80 to 2.20), goal at most 1.3"}},
    {"pairs: names that only begin like the pattern's are not pairs",
     0,
     "w | P | a/pair:* | b/pair:* | 2",
     {{"P", ResultsOf({Entry("a/pair:1/real_time", 100, Steal(Quiet)), Entry("a/pair:x", 1), Entry("a/pair:2/other", 1),
                       Entry("a/pair:", 1), Entry("b/pair:1", 100, Steal(Quiet))})}},
     {{"w", "100.0 ns", "100.0 ns", "1.00", "2", "yes"},
      {"  median of 1 interleaved pair (ratios 1.00 to 1.00)", "", "", "", "", ""}},
     {}},
    {"pairs of which none ran: the goal cannot be told and is not met",
     1,
     "w | P | a/pair:* | b/pair:* | 2",
     {{"P", ResultsOf({Failed("a/pair:1/real_time", "boom"), Entry("other", 1)})}},
     {{"w", "pair 1 error: boom", "not run", "-", "2", "no"}},
     {"goal not met: w: no figure (ours: pair 1 error: boom), goal at most 2"}},
    {"pairs whose indices never meet",
     1,
     "w | P | a/pair:* | b/pair:* | 2",
     {{"P", ResultsOf({Entry("a/pair:1", 1), Entry("b/pair:2", 1)})}},
     {{"w", "pair 2 not run", "pair 1 not run", "-", "2", "no"}},
     {"goal not met: w: no figure (ours: pair 2 not run), goal at most 2"}},
    {"rounds: the least round's figure against a bound, beside the one baseline",
     0,
     "w | P | a/round:*/iterations:1#p99_us | b | <2ms",
     {{"P", ResultsOf(Joined(Rounds("a", "p99_us", {3200, 900, 2500}), {Entry("b", 100000)}))}},
     {{"w", "900.00 us", "100.00 us", "9.00", "<2ms", "yes"},
      {"  least of 3 rounds (900.00 us to 3.20 ms)", "", "", "", "", ""}},
     {}},
    {"rounds, every one over the bound: the missed line says it is the least",
     1,
     "w | P | a/round:*/iterations:1#p99_us | b | <2ms",
     {{"P", ResultsOf(Joined(Rounds("a", "p99_us", {3200, 2100}), {Entry("b", 100000)}))}},
     {{"w", "2.10 ms", "100.00 us", "21.00", "<2ms", "no"},
      {"  least of 2 rounds (2.10 ms to 3.20 ms)", "", "", "", "", ""}},
     {"goal not met: w: 2.10 ms, least of 2 rounds (2.10 ms to 3.20 ms), goal under 2ms"}},
    {"rounds: one that failed fails the row, however well the others did",
     1,
     "w | P | a/round:*/iterations:1#p99_us | b | <2ms",
     {{"P", ResultsOf(Joined(Rounds("a", "p99_us", {500, 600}),
                             {Failed("a/round:3/iterations:1", "keep-alive 7 was not answered within 2 s"),
                              Entry("b", 100000)}))}},
     {{"w", "round 3 error: keep-alive 7 was not answered within 2 s", "100.00 us", "-", "<2ms", "no"}},
     {"goal not met: w: no figure (ours: round 3 error: keep-alive 7 was not answered within 2 s), goal under 2ms"}},
    {"rounds: one that ran without the figure fails the row too",
     1,
     "w | P | a/round:*/iterations:1#p99_us | b | <2ms",
     {{"P", ResultsOf(Joined(Rounds("a", "p99_us", {500, 600}),
                             {Entry("a/round:3/iterations:1", 1e9), Entry("b", 100000)}))}},
     {{"w", "round 3 no counter p99_us", "100.00 us", "-", "<2ms", "no"}},
     {"goal not met: w: no figure (ours: round 3 no counter p99_us), goal under 2ms"}},
    {"pairs during either side of which the host took over 1 % of the processors are set aside and the rest "
     "judged (1 % itself is kept): all nine would miss",
     0,
     "w | P | a/pair:* | b/pair:* | 1.3",
     {{"P", ResultsOf(Joined(Pairs("a", {110, 120, 300, 120, 300, 120, 300, 140, 145}, "",
                                   {0.2, 1.0, 2.5, 0.2, 0.2, 0.2, 3.0, 0.2, 0.2}),
                             Pairs("b", {100, 100, 100, 100, 100, 100, 100, 100, 100}, "",
                                   {0.2, 0.2, 0.2, 0.2, 4.0, 0.2, 3.0, 0.2, 0.2})))}},
     {{"w", "120.0 ns", "100.0 ns", "1.20", "1.3", "yes"},
      {"  median of 6 interleaved pairs (ratios 1.10 to 1.45); 3 set aside with the host's steal above 1 %", "", "", "",
       "", ""}},
     {}},
    {"pairs: fewer than five left are not judged, whatever their ratios; the row reads the median steal of all",
     3,
     "w | P | a/pair:* | b/pair:* | 1.3",
     {{"P", ResultsOf(Joined(Pairs("a", {100, 100, 100, 100, 300, 300, 300, 300, 300}, "",
                                   {0.1, 0.2, 0.3, 0.4, 1.5, 2, 3, 4, 8}),
                             Pairs("b", {100, 100, 100, 100, 100, 100, 100, 100, 100})))}},
     {{"w", "300.0 ns", "100.0 ns", "3.00", "1.3", "not judged"},
      {"  median of 9 interleaved pairs (ratios 1.00 to 3.00); 5 of them with the host's steal above 1 %", "", "", "",
       "", ""},
      {"  not judged: the host took 1.50 % of the processors during its rounds", "", "", "", "", ""}},
     {"goal not judged: w: the host took 1.50 % of the processors during its rounds"}},
    {"pairs without a figure of the host's steal (or a negative one) cannot be told clean and are not judged",
     3,
     "w | P | a/pair:* | b/pair:* | 1.3",
     {{"P", ResultsOf(Joined(Pairs("a", {100, 100, 100, 100, 100}, "", {None, None, -1, None, None}),
                             Pairs("b", {100, 100, 100, 100, 100})))}},
     {{"w", "100.0 ns", "100.0 ns", "1.00", "1.3", "not judged"},
      {"  median of 5 interleaved pairs (ratios 1.00 to 1.00); 5 of them without a figure of the host's steal", "", "",
       "", "", ""},
      {"  not judged: no figure of the host's steal during its rounds", "", "", "", "", ""}},
     {"goal not judged: w: no figure of the host's steal during its rounds"}},
    {"pairs of processor time or of a percent of a core are judged whatever the host took",
     0,
     "c | P | a/pair:*~cpu | b/pair:*~cpu | 1.3\np | P | c/pair:*#product_percent | d/pair:*#floor_percent | 3",
     {{"P", ResultsOf(Joined(Joined(Pairs("a", {120, 120, 120}, "", {30, 30, 30}),
                                    Pairs("b", {100, 100, 100}, "", {30, 30, 30})),
                             Joined(Pairs("c", {1, 1, 1}, R"("product_percent": 4)", {30, 30, 30}),
                                    Pairs("d", {1, 1, 1}, R"("floor_percent": 2)", {30, 30, 30}))))}},
     {{"c", "120.0 ns", "100.0 ns", "1.20", "1.3", "yes"},
      {"  median of 3 interleaved pairs (ratios 1.20 to 1.20)", "", "", "", "", ""},
      {"p", "4.00 %", "2.00 %", "2.00", "3", "yes"},
      {"  median of 3 interleaved pairs (ratios 2.00 to 2.00)", "", "", "", "", ""}},
     {}},
    {"pairs of a wall time beside the same runs' processor time are judged as a wall time",
     3,
     "w | P | a/pair:* | a/pair:*~cpu | 2",
     {{"P", ResultsOf(Pairs("a", {100, 100, 100, 100, 100}, "", {5, 5, 5, 5, 5}))}},
     {{"w", "100.0 ns", "100.0 ns", "1.00", "2", "not judged"},
      {"  median of 5 interleaved pairs (ratios 1.00 to 1.00); 5 of them with the host's steal above 1 %", "", "", "",
       "", ""},
      {"  not judged: the host took 5.00 % of the processors during its rounds", "", "", "", "", ""}},
     {"goal not judged: w: the host took 5.00 % of the processors during its rounds"}},
    {"rounds during which the host took the processors are set aside, the one that met the bound too: the rest missed",
     1,
     "w | P | a/round:*/iterations:1#p99_us | b | <2ms",
     {{"P", ResultsOf(Joined(Rounds("a", "p99_us", {900, 2100, 3000, 2200, 2500}, {2.0, 0.3, 0.5, 0.9, 1.2}),
                             {Entry("b", 100000)}))}},
     {{"w", "2.10 ms", "100.00 us", "21.00", "<2ms", "no"},
      {"  least of 3 rounds (2.10 ms to 3.00 ms); 2 set aside with the host's steal above 1 %", "", "", "", "", ""}},
     {"goal not met: w: 2.10 ms, least of 3 rounds (2.10 ms to 3.00 ms); 2 set aside with the host's steal above 1 %, "
      "goal under 2ms"}},
    {"rounds: fewer than three left are not judged, though one met the bound",
     3,
     "w | P | a/round:*/iterations:1#p99_us | b | <2ms",
     {{"P", ResultsOf(Joined(Rounds("a", "p99_us", {900, 950, 3000, 2500, 2600}, {0.2, 0.4, 3.0, 5.0, 2.0}),
                             {Entry("b", 100000)}))}},
     {{"w", "900.00 us", "100.00 us", "9.00", "<2ms", "not judged"},
      {"  least of 5 rounds (900.00 us to 3.00 ms); 3 of them with the host's steal above 1 %", "", "", "", "", ""},
      {"  not judged: the host took 2.00 % of the processors during its rounds", "", "", "", "", ""}},
     {"goal not judged: w: the host took 2.00 % of the processors during its rounds"}},
    {"a goal missed wins over one not judged",
     1,
     "m | P | a | b | 1.5\nn | P | c/pair:* | d/pair:* | 1.3",
     {{"P", ResultsOf(Joined({Entry("a", 160), Entry("b", 100)},
                             Joined(Pairs("c", {100, 100, 100, 100, 100}, "", {3, 3, 3, 3, 3}),
                                    Pairs("d", {100, 100, 100, 100, 100}))))}},
     {{"m", "160.0 ns", "100.0 ns", "1.60", "1.5", "no"},
      {"n", "100.0 ns", "100.0 ns", "1.00", "1.3", "not judged"},
      {"  median of 5 interleaved pairs (ratios 1.00 to 1.00); 5 of them with the host's steal above 1 %", "", "", "",
       "", ""},
      {"  not judged: the host took 3.00 % of the processors during its rounds", "", "", "", "", ""}},
     {"goal not met: m: ratio 1.60, goal at most 1.5",
      "goal not judged: n: the host took 3.00 % of the processors during its rounds"}},
    {"a row without a goal is never not judged",
     0,
     "w | P | a/pair:* | b/pair:* | -",
     {{"P", ResultsOf(Joined(Pairs("a", {100, 100, 100, 100, 100}, "", {3, 3, 3, 3, 3}),
                             Pairs("b", {100, 100, 100, 100, 100})))}},
     {{"w", "100.0 ns", "100.0 ns", "1.00", "-", ""},
      {"  median of 5 interleaved pairs (ratios 1.00 to 1.00); 5 of them with the host's steal above 1 %", "", "", "",
       "", ""}},
     {}},
    {"a goal whose benchmark did not run is not met",
     1,
     "w | P | missing | b | 2",
     {{"P", ResultsOf({Entry("b", 100)})}},
     {{"w", "not run", "100.0 ns", "-", "2", "no"}},
     {"goal not met: w: no figure (ours: not run), goal at most 2"}},
    {"a time that is no number gives no figure, nor does one in an unknown unit",
     1,
     "w | P | a | b | 2",
     {{"P", ResultsOf({R"({"name": "a", "run_type": "iteration", "real_time": "fast", "time_unit": "ns"})",
                       R"({"name": "b", "run_type": "iteration", "real_time": 1, "time_unit": "ks"})"})}},
     {{"w", "no real_time", "unknown time unit", "-", "2", "no"}},
     {"goal not met: w: no figure (ours: no real_time), goal at most 2"}},
    {"a counter that is no number gives no figure",
     1,
     "w | P | a@messages | b | 2",
     {{"P", ResultsOf({Entry("a", 100, R"("messages": "many")"), Entry("b", 100)})}},
     {{"w", "counter messages is not a number", "100.0 ns", "-", "2", "no"}},
     {"goal not met: w: no figure (ours: counter messages is not a number), goal at most 2"}},
    {"a baseline of 0 gives no ratio",
     1,
     "w | P | a | b | 2",
     {{"P", ResultsOf({Entry("a", 100), Entry("b", 0)})}},
     {{"w", "100.0 ns", "0.0 ns", "-", "2", "no"}},
     {"goal not met: w: no figure (baseline: not above 0), goal at most 2"}},
    {"a figure without a goal is never missed",
     0,
     "w | P | missing | b | -",
     {{"P", ResultsOf({Entry("b", 100)})}},
     {{"w", "not run", "100.0 ns", "-", "-", ""}},
     {}},
    {"a bound on our figure itself, crossed",
     1,
     "w | P | a#p99_us | b | <2ms",
     {{"P", ResultsOf({Entry("a", 1, R"("p99_us": 2500)"), Entry("b", 100)})}},
     {{"w", "2.50 ms", "100.0 ns", "25000.00", "<2ms", "no"}},
     {"goal not met: w: 2.50 ms, goal under 2ms"}},
    {"a baseline of another program; a counter that JSON writes as NaN does not lose the program",
     0,
     "w | P | a#share_percent | [Q]b#floor_percent | 3",
     {{"P", ResultsOf({Entry("a", 1, R"("share_percent": 3.5, "spread": NaN)")})},
      {"Q", ResultsOf({Entry("b", 1, R"("floor_percent": 1.4, "top": -Infinity)")})}},
     {{"w", "3.50 %", "1.40 %", "2.50", "3", "yes"}},
     {}},
    {"a complexity other than the ones wanted",
     1,
     "w | P | a#allocations | BigO | N or NlgN",
     {{"P", ResultsOf({Entry("a/8", 1, R"("allocations": 64)"), Entry("a/16", 1, R"("allocations": 256)"),
                       Entry("a/32", 1, R"("allocations": 1024)"), Entry("a/64", 1, R"("allocations": 4096)")})}},
     {{"w", "N^2", "-", "-", "N or NlgN", "no"}},
     {"goal not met: w: fitted N^2, goal N or NlgN"}},
    {"a complexity is fitted with every size weighing alike: one of the largest 9 % low does not make N NlgN",
     0,
     "w | P | a#real_time | BigO | N",
     {{"P", ResultsOf({Entry("a/1000", 1000), Entry("a/2000", 2040), Entry("a/4000", 4000), Entry("a/8000", 7280),
                       Entry("a/16000", 16320)})}},
     {{"w", "N", "-", "-", "N", "yes"}},
     {}},
    {"a complexity whose counter one size ran without is not fitted",
     1,
     "w | P | a#allocations | BigO | N",
     {{"P", ResultsOf({Entry("a/8", 1, R"("allocations": 8)"), Entry("a/16", 1, R"("allocations": 16)"),
                       Entry("a/32", 1)})}},
     {{"w", "a/32 has no counter allocations", "-", "-", "N", "no"}},
     {"goal not met: w: no fit (a/32 has no counter allocations), goal N"}},
    {"sizes in rounds: a slow stretch over the larger sizes of one round and over two whole rounds fits N (each "
     "size's least would fit NlgN)",
     0,
     "w | P | a#real_time | BigO | N",
     {{"P", ResultsOf(SizeRounds("a", {{1, 1, 1, 1.4, 1.4}, {1.4, 1.4, 1.4, 1.4, 1.4}, {1.4, 1.4, 1.4, 1.4, 1.4}}))}},
     {{"w", "N", "-", "-", "N", "yes"},
      {"  fitted on each size's share of its round, median of 3 rounds", "", "", "", "", ""}},
     {}},
    {"sizes in rounds that grow as NlgN, each round at its own speed: the missed line says what was fitted",
     1,
     "w | P | a#real_time | BigO | N",
     {{"P", ResultsOf(SizeRounds("a", {{10, 11, 12, 13, 14}, {20, 22, 24, 26, 28}, {15, 16.5, 18, 19.5, 21}}))}},
     {{"w", "NlgN", "-", "-", "N", "no"},
      {"  fitted on each size's share of its round, median of 3 rounds", "", "", "", "", ""}},
     {"goal not met: w: fitted NlgN on each size's share of its round, median of 3 rounds, goal N"}},
    {"sizes in rounds: one that failed leaves no fit",
     1,
     "w | P | a#real_time | BigO | N",
     {{"P", ResultsOf(Joined(SizeRounds("a", {{1, 1, 1, 1, 1}}), {Failed("a/4000/round:2/min_time:0.100", "stopped")}))}},
     {{"w", "error: stopped", "-", "-", "N", "no"}},
     {"goal not met: w: no fit (error: stopped), goal N"}},
    {"sizes in rounds: a round short of a size leaves no fit",
     1,
     "w | P | a#real_time | BigO | N",
     {{"P", ResultsOf(Joined(SizeRounds("a", {{1, 1, 1, 1, 1}}), {Entry("a/1000/round:2/min_time:0.100", 1000)}))}},
     {{"w", "round 2 ran other sizes than round 1", "-", "-", "N", "no"}},
     {"goal not met: w: no fit (round 2 ran other sizes than round 1), goal N"}},
};

// "a plain ratio within its goal" is named APlainRatioWithinItsGoal.
std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    // GoogleTest takes only letters, digits and underscores in a parameter's name and refuses
    // empty or repeated ones, so a description needs at least one letter or digit.
    std::string name;
    bool start = true;
    for (const char* c = info.param.what; *c != '\0'; ++c) {
        // The cast matters: isalnum is undefined for a negative value, which a plain char may have
        // for a character outside ASCII. Whatever is dropped here starts a new word, so "the
        // host's steal" becomes TheHostSSteal.
        if (std::isalnum(static_cast<unsigned char>(*c)) == 0) {
            start = true;
            continue;
        }
        // A digit at the start of a word passes through toupper unchanged: "ratios (2), not" gives
        // Ratios2Not.
        name += start ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
        start = false;
    }
    return name;
}

// The parts join into names such as
// BenchSummary/SummaryCases.TableGoalsNotMetAndExitStatus/APlainRatioWithinItsGoal, which is what
// a test filter has to match.
INSTANTIATE_TEST_SUITE_P(BenchSummary, SummaryCases, ::testing::ValuesIn(Cases), CaseName);

// Covers what the list's reader accepts and the place it names in an error. A "*" in the baseline
// alone is refused, and so is one in a pair's figure with BigO beside it; a round's "*" in ours
// alone is accepted.
TEST(BenchSummaryList, RowsAndTheirErrors)
{
    struct ListCase {
        const char* text;
        std::size_t rows;
        const char* error;
    };
    // The first text has five lines but gives two rows, as the blank line and both comments, the
    // indented one too, don't count.
    const ListCase cases[] = {
        {"# a comment\n\nw | P | a | b | 1.5\n  # indented comment\nv | P | a/pair:* | [Q]b/pair:*@10 | 2\n", 2, ""},
        {"w | P | a | b\n", 0, "list:1: expected 5 fields separated by '|'"},
        {"w | P | a | [Q]b/pair:* | 1.3\n", 0,
         "list:1: a row of pairs names both its figures with '*' (the pair's index), a row of rounds ours only"},
        {"w | P | a/pair:* | BigO | N\n", 0,
         "list:1: a row of pairs names both its figures with '*' (the pair's index), a row of rounds ours only"},
        {"w | P | a/round:*#p99_us | [Q]b | <2ms\n", 1, ""},
    };
    for (const ListCase& c : cases) {
        std::vector<Row> rows;
        std::string error;
        std::istringstream in(c.text);
        // An empty expected message stands for a list that must be accepted, so one field gives
        // both the return value and the text. Rows and error are new for each case, so nothing
        // carries over.
        EXPECT_EQ(BenchSummary::ReadRows(in, "list", rows, error), *c.error == '\0') << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        // The count is compared for accepted lists only; the 0 in the others is just a filler.
        if (*c.error == '\0') {
            EXPECT_EQ(rows.size(), c.rows) << c.text;
        }
    }
}

// Works on a summary made by hand, so the layout is tested apart from the judging. Print takes the
// table as it finds it: three columns here, not the six that Summarize gives.
TEST(BenchSummaryPrint, VerdictsComeBeforeTheTwoLastLines)
{
    BenchSummary::Summary summary;
    // The long note sets the width of the first column, since each column is as wide as its widest
    // cell. The second is 8 wide for "50.00 us", and the rule below the header has 10 dashes
    // there, one more on each side.
    summary.table = {{"work", "ours", "ratio"},
                     {"proxy", "50.00 us", "1.40"},
                     {"  median of 9 interleaved pairs (ratios 1.30 to 1.60)", "", ""},
                     {"tree", "6.00 us", "9.00"}};
    summary.missed = {"goal not met: tree: ratio 9.00, goal at most 8"};
    summary.notJudged = {"goal not judged: proxy: the host took 2.50 % of the processors during its rounds"};
    // The text is compared to the last newline, padding included. The two counts at its end are
    // the sizes of the two lists of verdicts.
    EXPECT_EQ(BenchSummary::Print(summary),
              "== figures beside their baselines (ratio = ours / baseline)\n"
              "| work                                                  | ours     | ratio |\n"
              "|-------------------------------------------------------|----------|-------|\n"
              "| proxy                                                 | 50.00 us | 1.40  |\n"
              "|   median of 9 interleaved pairs (ratios 1.30 to 1.60) |          |       |\n"
              "| tree                                                  | 6.00 us  | 9.00  |\n"
              "goal not met: tree: ratio 9.00, goal at most 8\n"
              "goal not judged: proxy: the host took 2.50 % of the processors during its rounds\n"
              "1 of the goals not met\n"
              "1 of the goals not judged\n");
    // With no verdicts left the two last lines must still be there, each with a 0, so that whoever
    // reads the end of the output finds them in the same place.
    summary.missed.clear();
    summary.notJudged.clear();
    const std::string text = BenchSummary::Print(summary);
    const std::string end = "0 of the goals not met\n0 of the goals not judged\n";
    // Only the end is compared, as the table above is unchanged. The subtraction is unsigned and
    // relies on the text being longer than `end`, which the table ensures.
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
}

// bench-summary as `./dev.sh bench` runs it, on a list and results files:
// its status (2 when the list cannot be read), its two last lines and what
// it says of what it could not read.
TEST(BenchSummaryRun, StatusLastLinesAndErrorsFromTheFiles)
{
    const QrvTest::TempFolder folder("bench-summary-");
    // With an empty path the folders made below would land in the root directory, as "/1" and so
    // on.
    ASSERT_FALSE(folder.Path().empty());
    // Five pairs on a quiet host, each of ratio 1.00: the fewest that are still judged.
    const std::string met =
        ResultsOf(Joined(Pairs("a", {100, 100, 100, 100, 100}), Pairs("b", {100, 100, 100, 100, 100})));
    // The same times with a steal of 4 % on a's side. One side is enough to set a pair aside, so
    // none of the five is left to judge by.
    const std::string stolen = ResultsOf(
        Joined(Pairs("a", {100, 100, 100, 100, 100}, "", {4, 4, 4, 4, 4}), Pairs("b", {100, 100, 100, 100, 100})));
    // A ratio of 3.00 against the goal of 2; plain rows like this one are judged without regard to
    // steal.
    const std::string slow = ResultsOf({Entry("c", 300), Entry("d", 100)});
    // The rows name two programs so that each case can choose the outcome of either goal by
    // itself.
    const std::string rows = "w | P | a/pair:* | b/pair:* | 1.3\nv | Q | c | d | 2\n";
    const std::string fast = ResultsOf({Entry("c", 100), Entry("d", 100)});
    const struct {
        const char* what;
        std::string list; // "-": none
        std::map<std::string, std::string> results;
        int status;
        std::string end;   // of the output
        std::string error; // what the errors hold ("": none)
    } cases[] = {
        {"every goal met", rows, {{"P", met}, {"Q", fast}}, 0,
         "0 of the goals not met\n0 of the goals not judged\n", ""},
        {"a goal missed", rows, {{"P", met}, {"Q", slow}}, 1,
         "1 of the goals not met\n0 of the goals not judged\n", ""},
        {"a goal not judged", rows, {{"P", stolen}, {"Q", fast}}, 3,
         "0 of the goals not met\n1 of the goals not judged\n", ""},
        {"one missed and one not judged", rows, {{"P", stolen}, {"Q", slow}}, 1,
         "1 of the goals not met\n1 of the goals not judged\n", ""},
        {"results that cannot be read count as not run", rows, {{"P", "{\"benchmarks\": ["}, {"Q", fast}}, 1,
         "1 of the goals not met\n0 of the goals not judged\n", "/P.json: not JSON ("},
        {"no list", "-", {{"P", met}}, 2, "", "bench-summary: cannot read "},
        {"a list that cannot be read", "w | P | a\n", {{"P", met}}, 2, "",
         "/list:1: expected 5 fields separated by '|'\n"},
    };
    // Gives each case a folder of its own, so a list or results file of an earlier case can't be
    // read by a later one, above all in the case that has no list.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = folder.Path() + "/" + std::to_string(++n);
        // create_directory also returns false for a folder that is already there, so leftovers
        // would stop the test instead of mixing in.
        ASSERT_TRUE(std::filesystem::create_directory(dir));
        const std::string list = dir + "/list";
        // For "-" no file is written at all, which is a different failure from a list with a bad
        // line, though both end in status 2. The streams here and below are temporaries: each is
        // flushed and closed at the end of its statement, before Run opens the file.
        if (c.list != "-")
            std::ofstream(list) << c.list;
        for (const auto& [program, text] : c.results)
            std::ofstream(dir + "/" + program + ".json") << text;
        std::string out, err;
        EXPECT_EQ(BenchSummary::Run(list, dir, out, err), c.status);
        // The min keeps the position within the text: an output shorter than `end` would wrap the
        // unsigned difference, and substr would throw instead of the check failing with the output
        // shown.
        EXPECT_EQ(out.substr(out.size() - std::min(out.size(), c.end.size())), c.end) << out;
        // An empty `end` matches the end of whatever was printed, so that no table comes out for a
        // list that can't be read needs this check of its own.
        if (c.end.empty()) {
            EXPECT_EQ(out, "");
        }
        if (c.error.empty()) {
            EXPECT_EQ(err, "");
        } else {
            // Looks for the text anywhere in the errors, because the folder's path in front of it
            // differs from run to run.
            EXPECT_NE(err.find(c.error), std::string::npos) << err;
        }
    }
}

// One Results is used again and again on purpose: the first Parse succeeds, so a reader that kept
// its old entries after a failure would still find 5 ns for "a".
TEST(BenchSummaryResults, UnreadableResultsHaveNoFigures)
{
    Results results;
    EXPECT_TRUE(results.Parse(ResultsOf({Entry("a", 5)})));
    // Nothing at all, JSON cut off in the middle, and valid JSON that isn't an object: each must
    // fail, and a later failure must leave the object as empty as the first did.
    for (const char* text : {"", "{\"benchmarks\": [", "[1, 2]"}) {
        EXPECT_FALSE(results.Parse(text)) << text;
        std::string why;
        BenchSummary::Kind kind;
        EXPECT_TRUE(std::isnan(results.Figure("a", why, kind))) << text;
        // The reason is the same as for a benchmark that wasn't in the file, so a row needs no
        // special case for a program whose results were lost.
        EXPECT_EQ(why, "not run");
    }
    EXPECT_FALSE(results.Load("/nonexistent/results.json"));
}

// What cannot be read is refused whole, and said: a results file of another
// shape, or a member of the wrong type, never ends the table.
TEST(BenchSummaryResults, WhatCannotBeReadIsSaid)
{
    // Entries are counted from 1 in the messages. For the cut-off text the parser names column 17,
    // one past its 16 characters. The wrong types are an object as a name, a text as the error
    // flag and a list as the big_o figure.
    const struct {
        std::string text;
        const char* error; // its beginning
    } cases[] = {
        {"{\"benchmarks\": [", "not JSON (* Line 1, Column 17 Syntax error"},
        {"[1, 2]", "no \"benchmarks\" list"},
        {R"({"context": {}})", "no \"benchmarks\" list"},
        {R"({"benchmarks": {"a": 1}})", "no \"benchmarks\" list"},
        {ResultsOf({Entry("a", 5), "3"}), "benchmark 2 unreadable: not an object"},
        {ResultsOf({R"({"name": {"first": "a"}})"}), "benchmark 1 unreadable: "},
        {ResultsOf({Entry("a", 5), R"({"name": "b", "error_occurred": "yes"})"}), "benchmark 2 unreadable: "},
        {ResultsOf({R"({"name": "a", "run_type": "aggregate", "aggregate_name": "BigO", "big_o": [1]})"}),
         "benchmark 1 unreadable: "},
    };
    for (const auto& c : cases) {
        Results results;
        EXPECT_FALSE(results.Parse(c.text)) << c.text;
        // rfind with position 0 tries no other place, so it tells whether the error begins with
        // the expected text. The rest of the message is left open; it is shown when the check
        // fails.
        EXPECT_EQ(results.Error().rfind(c.error, 0), 0u) << c.text << "\n" << results.Error();
        std::string why;
        BenchSummary::Kind kind;
        // Some texts hold a good entry "a" before the bad one. It must not survive either: half a
        // file would give a table that looks complete.
        EXPECT_TRUE(std::isnan(results.Figure("a", why, kind))) << c.text;
    }
    // A failed Load followed by a good Parse on the same object: the old error must be gone, or a
    // caller that asks Error would report a failure that is over.
    Results results;
    EXPECT_FALSE(results.Load("/nonexistent/results.json"));
    EXPECT_EQ(results.Error(), "cannot read it");
    EXPECT_TRUE(results.Parse(ResultsOf({Entry("a", 5)})));
    EXPECT_EQ(results.Error(), "");
}

} // namespace
