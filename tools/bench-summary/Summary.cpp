#include "Summary.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

namespace BenchSummary {

namespace {

std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A figure's name without the program it may be taken from ("[Program]name").
std::string WithoutProgram(const std::string& wanted)
{
    if (wanted.size() > 2 && wanted[0] == '[') {
        if (const auto close = wanted.find(']'); close != std::string::npos)
            return wanted.substr(close + 1);
    }
    return wanted;
}

bool Paired(const std::string& wanted) { return WithoutProgram(wanted).find('*') != std::string::npos; }

double ToNanoseconds(double value, const std::string& unit)
{
    if (unit == "us")
        return value * 1e3;
    if (unit == "ms")
        return value * 1e6;
    if (unit == "s")
        return value * 1e9;
    return value;
}

// The program's results with the values JSON has no word for ("NaN", as
// the spread of a counter whose mean is 0, or "Infinity") as null: one such
// value must not lose every figure of the program.
std::string WithoutNonNumbers(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            out += c;
            if (c == '\\' && i + 1 < text.size())
                out += text[++i];
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
            out += c;
            continue;
        }
        const std::size_t word = i + (c == '-' ? 1 : 0);
        std::size_t length = 0;
        for (const std::string bare : {"infinity", "nan", "inf"}) {
            if (word + bare.size() <= text.size() &&
                std::equal(bare.begin(), bare.end(), text.begin() + static_cast<std::ptrdiff_t>(word),
                           [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); })) {
                length = bare.size();
                break;
            }
        }
        if (length == 0) {
            out += c;
            continue;
        }
        out += "null";
        i = word + length - 1;
    }
    return out;
}

// What a figure's name asks for: the benchmark and how its figure is read.
struct Wanted {
    std::string name, counter;
    bool processor = false;    // "~cpu"
    bool perItem = false;      // "@counter" or "@10000"
    bool fixedCount = false;   // "@10000"
    bool counterValue = false; // "#counter"
};

Wanted ParseWanted(const std::string& wanted)
{
    Wanted w;
    w.processor = EndsWith(wanted, "~cpu");
    const std::string text = w.processor ? wanted.substr(0, wanted.size() - 4) : wanted;
    w.name = text;
    if (const auto at = text.rfind('@'); at != std::string::npos) {
        w.name = text.substr(0, at);
        w.counter = text.substr(at + 1);
        w.perItem = true;
        w.fixedCount = !w.counter.empty() && w.counter.find_first_not_of("0123456789") == std::string::npos;
    } else if (const auto hash = text.rfind('#'); hash != std::string::npos) {
        w.name = text.substr(0, hash);
        w.counter = text.substr(hash + 1);
        w.counterValue = true;
    }
    return w;
}

// The figure `w` asks for of one benchmark's entry, or NaN with `why`. A
// member the figure is read from that is missing or no number gives none.
double FigureOf(const Json::Value& entry, const Wanted& w, std::string& why, Kind& kind)
{
    kind = Kind::Time;
    if (!w.counter.empty() && !w.fixedCount) {
        if (!entry.isMember(w.counter)) {
            why = "no counter " + w.counter;
            return NAN;
        }
        if (!entry[w.counter].isNumeric()) {
            why = "counter " + w.counter + " is not a number";
            return NAN;
        }
    }
    if (w.counterValue) {
        const double value = entry[w.counter].asDouble();
        if (EndsWith(w.counter, "_us"))
            return value * 1e3;
        kind = EndsWith(w.counter, "_percent") ? Kind::Percent : Kind::Number;
        return value;
    }
    const char* const time = w.processor ? "cpu_time" : "real_time";
    if (!entry[time].isNumeric()) {
        why = std::string("no ") + time;
        return NAN;
    }
    const Json::Value& unit = entry.get("time_unit", "ns");
    if (!unit.isString() || (unit != "ns" && unit != "us" && unit != "ms" && unit != "s")) {
        why = "unknown time unit";
        return NAN;
    }
    double ns = ToNanoseconds(entry[time].asDouble(), unit.asString());
    if (w.perItem) {
        const double items = w.fixedCount ? std::strtod(w.counter.c_str(), nullptr) : entry[w.counter].asDouble();
        if (items <= 0) {
            why = "counter " + w.counter + " is 0";
            return NAN;
        }
        ns /= items;
    }
    return ns;
}

// The index a run's name gives to the "*" of `pattern` (the digits it stands
// for; a benchmark timed on the wall clock carries "/real_time" after its
// name), or -1 when the name is not one of the pattern's.
long IndexIn(const std::string& pattern, const std::string& runName)
{
    const auto star = pattern.find('*');
    const std::string prefix = pattern.substr(0, star), suffix = pattern.substr(star + 1);
    if (runName.compare(0, prefix.size(), prefix) != 0)
        return -1;
    const std::size_t digits = runName.find_first_not_of("0123456789", prefix.size());
    const std::size_t end = digits == std::string::npos ? runName.size() : digits;
    if (end == prefix.size() || end - prefix.size() > 9)
        return -1;
    const std::string rest = runName.substr(end);
    if (rest != suffix && rest != suffix + "/real_time")
        return -1;
    return std::strtol(runName.substr(prefix.size(), end - prefix.size()).c_str(), nullptr, 10);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The host's steal above which a wall-time pair or round is set aside, in
// percent of the processors' time, and how many must be left to judge a
// row's goal on them.
constexpr double StealLimit = 1.0;
constexpr std::size_t LeastPairs = 5, LeastRounds = 3;

// Whether a figure is a wall time, which the time the host held the
// processors moves: a time not taken as processor time ("~cpu"), or a
// counter of microseconds (a latency) or of "real_time".
bool WallTime(const std::string& wanted)
{
    const Wanted w = ParseWanted(WithoutProgram(wanted));
    if (w.counterValue)
        return EndsWith(w.counter, "_us") || w.counter == "real_time";
    return !w.processor;
}

// The host's steal its program recorded during a run, or NaN when it has
// none it can be judged on (missing, not a number, negative).
double StealOf(const Json::Value& entry)
{
    const Json::Value& steal = entry["steal_percent"];
    if (!steal.isNumeric() || !(steal.asDouble() >= 0))
        return NAN;
    return steal.asDouble();
}

// A row's pairs or rounds sifted by the host's steal during each: those it
// is judged on, and what was set aside. One without a figure of the steal
// cannot be told clean and is set aside too.
struct Sifted {
    std::set<long> kept;
    std::size_t stolen = 0, unknown = 0;
    double medianSteal = NAN; // of all that have a figure of it
    bool judged = true;       // nothing set aside, or enough left
};

Sifted Sift(const std::map<long, double>& steal, std::size_t least)
{
    Sifted sifted;
    std::vector<double> known;
    for (const auto& [index, percent] : steal) {
        if (std::isnan(percent)) {
            ++sifted.unknown;
            continue;
        }
        known.push_back(percent);
        if (percent > StealLimit)
            ++sifted.stolen;
        else
            sifted.kept.insert(index);
    }
    if (!known.empty())
        sifted.medianSteal = Median(known);
    sifted.judged = sifted.stolen + sifted.unknown == 0 || sifted.kept.size() >= least;
    return sifted;
}

// The note's end for what was set aside ("" when nothing was): `judged`
// says whether the figures are those of the rest or of all.
std::string SetAside(const Sifted& sifted)
{
    const std::string count = sifted.judged ? " set aside " : " of them ";
    std::string text;
    if (sifted.stolen > 0)
        text += "; " + std::to_string(sifted.stolen) + count + "with the host's steal above 1 %";
    if (sifted.unknown > 0)
        text += "; " + std::to_string(sifted.unknown) + count + "without a figure of the host's steal";
    return text;
}

// What a row whose goal was not judged reads.
std::string NotJudged(const Sifted& sifted)
{
    if (std::isnan(sifted.medianSteal))
        return "no figure of the host's steal during its rounds";
    char text[96];
    std::snprintf(text, sizeof text, "the host took %.2f %% of the processors during its rounds", sifted.medianSteal);
    return text;
}

// The complexity whose curve, scaled to the figures, leaves the least error,
// among those Google Benchmark tries, named as it names them. The error is
// each size's relative to its figure, so that every size weighs alike: with
// absolute errors the two largest sizes decide alone, and a few percent of
// noise on one of them turns N into NlgN (sizes 1,000 to 16,000 apart by 40 %
// at the most). Figures of 0 (a count, say) are fitted on absolute errors.
std::string Fit(const std::vector<double>& n, const std::vector<double>& y)
{
    struct Curve {
        const char* name;
        double (*f)(double);
    };
    static const Curve curves[] = {
        {"(1)", [](double) { return 1.0; }},
        {"N", [](double x) { return x; }},
        {"N^2", [](double x) { return x * x; }},
        {"N^3", [](double x) { return x * x * x; }},
        {"lgN", [](double x) { return std::log2(x); }},
        {"NlgN", [](double x) { return x * std::log2(x); }},
    };
    const bool relative = std::all_of(y.begin(), y.end(), [](double v) { return v > 0; });
    std::string best = "-";
    double bestError = INFINITY;
    for (const Curve& curve : curves) {
        // Least squares of the residuals r_i = (y_i - c g_i) / w_i, w_i the
        // figure itself (relative) or 1.
        double gg = 0, yg = 0;
        for (std::size_t i = 0; i < n.size(); ++i) {
            const double w = relative ? y[i] : 1.0, g = curve.f(n[i]) / w;
            gg += g * g;
            yg += y[i] / w * g;
        }
        const double coefficient = yg / gg;
        double squares = 0, sum = 0;
        for (std::size_t i = 0; i < n.size(); ++i) {
            const double w = relative ? y[i] : 1.0;
            const double off = (y[i] - coefficient * curve.f(n[i])) / w;
            squares += off * off;
            sum += y[i] / w;
        }
        const double error = std::sqrt(squares / static_cast<double>(n.size())) / (sum / static_cast<double>(n.size()));
        if (error < bestError) {
            bestError = error;
            best = curve.name;
        }
    }
    return best;
}

// A goal on our figure itself: "<2ms" (ns, us, ms or s), in ns.
double Bound(const std::string& goal)
{
    char* unit = nullptr;
    const double value = std::strtod(goal.c_str() + 1, &unit);
    return ToNanoseconds(value, unit != nullptr ? Trim(unit) : std::string("ns"));
}

std::string Duration(double ns)
{
    char text[32];
    if (ns < 1e3)
        std::snprintf(text, sizeof text, "%.1f ns", ns);
    else if (ns < 1e6)
        std::snprintf(text, sizeof text, "%.2f us", ns / 1e3);
    else if (ns < 1e9)
        std::snprintf(text, sizeof text, "%.2f ms", ns / 1e6);
    else
        std::snprintf(text, sizeof text, "%.2f s", ns / 1e9);
    return text;
}

std::string Show(double value, Kind kind)
{
    if (kind == Kind::Time)
        return Duration(value);
    char text[32];
    std::snprintf(text, sizeof text, kind == Kind::Percent ? "%.2f %%" : "%.2f", value);
    return text;
}

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

std::string Cell(const std::string& text, std::size_t width)
{
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

} // namespace

bool ReadRows(std::istream& in, const std::string& where, std::vector<Row>& rows, std::string& error)
{
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (const auto hash = line.find('#'); hash != std::string::npos && Trim(line.substr(0, hash)).empty())
            continue;
        if (Trim(line).empty())
            continue;
        std::vector<std::string> fields;
        std::stringstream parts(line);
        std::string field;
        while (std::getline(parts, field, '|'))
            fields.push_back(Trim(field));
        const std::string at = where + ":" + std::to_string(number) + ": ";
        if (fields.size() != 5) {
            error = at + "expected 5 fields separated by '|'";
            return false;
        }
        const Row row{fields[0], fields[1], fields[2], fields[3], fields[4]};
        if (row.baseline == "BigO" ? Paired(row.ours) : Paired(row.baseline) && !Paired(row.ours)) {
            error = at + "a row of pairs names both its figures with '*' (the pair's index), a row of rounds ours only";
            return false;
        }
        rows.push_back(row);
    }
    return true;
}

bool ReadRows(const std::string& path, std::vector<Row>& rows, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    return ReadRows(in, path, rows, error);
}

bool Results::Parse(const std::string& text)
{
    *this = Results();
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream json(WithoutNonNumbers(text));
    if (!Json::parseFromStream(builder, json, &root, &errors)) {
        // jsoncpp's report on one line: "* Line 3, Column 1 Missing ',' ...".
        std::string said;
        for (const char c : errors) {
            if (c == '\n' || c == ' ' || c == '\t')
                said += said.empty() || said.back() == ' ' ? "" : " ";
            else
                said += c;
        }
        error_ = "not JSON (" + Trim(said) + ")";
        return false;
    }
    if (!root.isObject() || !root.isMember("benchmarks") || !root["benchmarks"].isArray()) {
        error_ = "no \"benchmarks\" list";
        return false;
    }
    // A member of the wrong type ends the reading: jsoncpp throws where it
    // cannot convert it.
    const Json::Value& list = root["benchmarks"];
    Json::ArrayIndex index = 0;
    try {
        for (; index < list.size(); ++index) {
            const Json::Value& b = list[index];
            if (!b.isObject())
                throw std::runtime_error("not an object");
            const std::string runName = b.get("run_name", b["name"]).asString();
            const std::string type = b.get("run_type", "iteration").asString();
            if (type == "aggregate") {
                const std::string aggregate = b["aggregate_name"].asString();
                if (aggregate == "median")
                    medians_[runName] = b;
                else if (aggregate == "BigO")
                    bigO_[runName] = b["big_o"].asString();
                continue;
            }
            if (b.isMember("error_occurred") && b["error_occurred"].asBool()) {
                errors_[runName] = b.get("error_message", "error").asString();
                continue;
            }
            runs_.emplace(runName, b);
        }
    } catch (const std::exception& e) {
        *this = Results();
        error_ = "benchmark " + std::to_string(index + 1) + " unreadable: " + e.what();
        return false;
    }
    return true;
}

bool Results::Load(const std::string& path)
{
    std::ifstream in(path);
    if (!in) {
        *this = Results();
        error_ = "cannot read it";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    return Parse(text.str());
}

double Results::Figure(const std::string& wanted, std::string& why, Kind& kind) const
{
    kind = Kind::Time;
    const Wanted w = ParseWanted(wanted);
    // A benchmark timed on the wall clock carries "/real_time" in its name.
    for (const std::string& candidate : {w.name, w.name + "/real_time"}) {
        if (const auto m = medians_.find(candidate); m != medians_.end())
            return FigureOf(m->second, w, why, kind);
        if (const auto r = runs_.find(candidate); r != runs_.end())
            return FigureOf(r->second, w, why, kind);
    }
    const auto e = errors_.find(w.name);
    why = e != errors_.end() ? "error: " + e->second : "not run";
    return NAN;
}

std::map<long, double> Results::Figures(const std::string& wanted, std::string& why, Kind& kind,
                                        std::map<long, double>* steal) const
{
    kind = Kind::Time;
    const Wanted w = ParseWanted(wanted);
    std::map<long, double> figures;
    if (steal != nullptr)
        steal->clear();
    std::string whyNone;
    auto take = [&](const std::string& runName, const Json::Value& entry) {
        const long index = IndexIn(w.name, runName);
        if (index < 0 || figures.count(index) != 0)
            return;
        std::string whyNot;
        const double value = FigureOf(entry, w, whyNot, kind);
        if (std::isnan(value)) {
            whyNone = whyNot;
            return;
        }
        figures[index] = value;
        if (steal != nullptr)
            (*steal)[index] = StealOf(entry);
    };
    for (const auto& [runName, entry] : medians_)
        take(runName, entry);
    for (const auto& [runName, entry] : runs_)
        take(runName, entry);
    if (figures.empty()) {
        for (const auto& [runName, message] : errors_) {
            if (whyNone.empty() && IndexIn(w.name, runName) >= 0)
                whyNone = "error: " + message;
        }
        why = whyNone.empty() ? "not run" : whyNone;
    }
    return figures;
}

std::map<long, std::string> Results::Failures(const std::string& wanted) const
{
    const Wanted w = ParseWanted(wanted);
    std::map<long, std::string> failures;
    for (const auto& [runName, message] : errors_) {
        if (const long index = IndexIn(w.name, runName); index >= 0)
            failures.emplace(index, "error: " + message);
    }
    for (const auto& [runName, entry] : runs_) {
        const long index = IndexIn(w.name, runName);
        std::string why;
        Kind kind = Kind::Time;
        if (index >= 0 && std::isnan(FigureOf(entry, w, why, kind)))
            failures.emplace(index, why);
    }
    return failures;
}

std::string Results::BigO(const std::string& wanted, std::string& why, std::string& note) const
{
    why.clear();
    note.clear();
    const auto hash = wanted.rfind('#');
    if (hash == std::string::npos) {
        const auto b = bigO_.find(wanted);
        if (b != bigO_.end())
            return b->second;
        why = "not run";
        return {};
    }
    const std::string name = wanted.substr(0, hash) + "/", counter = wanted.substr(hash + 1);
    // The size a run of the family gives ("name/N", "name/N/repeats:5" and the
    // like) and its round ("name/N/round:R...", else -1); false for a run of
    // another family.
    auto sizeAndRound = [&](const std::string& runName, double& n, long& round) {
        if (runName.compare(0, name.size(), name) != 0)
            return false;
        const std::string rest = runName.substr(name.size());
        const std::string size = rest.substr(0, rest.find('/'));
        if (size.empty() || size.find_first_not_of("0123456789") != std::string::npos)
            return false;
        n = std::strtod(size.c_str(), nullptr);
        round = -1;
        const std::string mark = "/round:";
        if (const auto at = rest.find(mark); at != std::string::npos) {
            const std::size_t start = at + mark.size(), end = rest.find_first_not_of("0123456789", start);
            const std::size_t digits = (end == std::string::npos ? rest.size() : end) - start;
            if (digits == 0 || digits > 9 || (end != std::string::npos && rest[end] != '/'))
                return false;
            round = std::strtol(rest.substr(start, digits).c_str(), nullptr, 10);
        }
        return true;
    };
    double n = 0;
    long round = -1;
    // A size or a round that failed leaves the fit untold: the others alone
    // would fit a curve the family did not show.
    for (const auto& [runName, message] : errors_) {
        if (sizeAndRound(runName, n, round)) {
            why = "error: " + message;
            return {};
        }
    }
    // Each round's least figure of each size (round -1: sizes run once, or
    // repeated one after the other).
    std::map<long, std::map<double, double>> rounds;
    for (const auto& [runName, entry] : runs_) {
        if (!sizeAndRound(runName, n, round))
            continue;
        if (!entry.isMember(counter) || !entry[counter].isNumeric()) {
            why = runName + " has no counter " + counter;
            return {};
        }
        const double value = entry[counter].asDouble();
        const auto [at, added] = rounds[round].emplace(n, value);
        if (!added)
            at->second = std::min(at->second, value);
    }
    if (rounds.empty()) {
        why = "not run";
        return {};
    }
    std::vector<double> sizes, y;
    if (rounds.size() == 1 && rounds.begin()->first == -1) {
        for (const auto& [size, value] : rounds.begin()->second) {
            sizes.push_back(size);
            y.push_back(value);
        }
        if (sizes.size() < 2) {
            why = "not run";
            return {};
        }
        return Fit(sizes, y);
    }
    // Sizes run in rounds, every size once a round: a round is over in a
    // moment, and a slow stretch of the machine slows all of its sizes alike.
    // Each figure is taken as its share of its round's sum, and each size's
    // median share over the rounds is fitted: neither the machine's speed from
    // one round to the next nor a burst within one round moves it.
    if (rounds.count(-1) != 0) {
        why = "sizes both in rounds and not";
        return {};
    }
    const std::map<double, double>& first = rounds.begin()->second;
    std::map<double, std::vector<double>> shares;
    for (const auto& [index, figures] : rounds) {
        double sum = 0;
        for (const auto& [size, value] : figures)
            sum += value;
        bool same = figures.size() == first.size();
        for (auto a = figures.begin(), b = first.begin(); same && a != figures.end(); ++a, ++b)
            same = a->first == b->first;
        if (!same) {
            why = "round " + std::to_string(index) + " ran other sizes than round " +
                  std::to_string(rounds.begin()->first);
            return {};
        }
        if (!(sum > 0)) {
            why = "round " + std::to_string(index) + " has no figure above 0";
            return {};
        }
        for (const auto& [size, value] : figures)
            shares[size].push_back(value / sum);
    }
    for (const auto& [size, values] : shares) {
        sizes.push_back(size);
        y.push_back(Median(values));
    }
    if (sizes.size() < 2) {
        why = "not run";
        return {};
    }
    note = "on each size's share of its round, median of " + std::to_string(rounds.size()) + " rounds";
    return Fit(sizes, y);
}

Summary Summarize(const std::vector<Row>& rows, const std::function<const Results&(const std::string&)>& resultsOf)
{
    // "[Program]name" is a figure of another program.
    auto resultsFor = [&](const std::string& program, const std::string& wanted) -> const Results& {
        if (wanted.size() > 2 && wanted[0] == '[') {
            if (const auto close = wanted.find(']'); close != std::string::npos)
                return resultsOf(wanted.substr(1, close - 1));
        }
        return resultsOf(program);
    };
    Summary summary;
    summary.table.push_back({"work", "ours", "baseline", "ratio", "goal", "met"});
    auto miss = [&](const Row& row, const std::string& figure, const std::string& goal) {
        summary.missed.push_back("goal not met: " + row.work + ": " + figure + ", goal " + goal);
    };
    const std::string atMost = "at most ";
    for (const Row& row : rows) {
        const bool guarded = row.goal != "-";
        const bool bound = guarded && row.goal[0] == '<';
        const std::string goalText = bound ? "under " + row.goal.substr(1) : atMost + row.goal;
        if (row.baseline == "BigO") {
            std::string why, note;
            const std::string fitted = resultsOf(row.program).BigO(row.ours, why, note);
            // The goal may name several complexities that will do ("N or NlgN").
            bool wanted = false;
            for (std::size_t at = 0; !fitted.empty() && at <= row.goal.size();) {
                const std::size_t next = std::min(row.goal.find(" or ", at), row.goal.size());
                wanted = wanted || row.goal.compare(at, next - at, fitted) == 0;
                at = next + 4;
            }
            const std::string met = !guarded ? "" : (wanted ? "yes" : "no");
            if (met == "no")
                miss(row, fitted.empty() ? "no fit (" + why + ")" : "fitted " + fitted + (note.empty() ? "" : " " + note),
                     row.goal);
            summary.table.push_back({row.work, fitted.empty() ? why : fitted, "-", "-", row.goal, met});
            if (!note.empty())
                summary.table.push_back({"  fitted " + note, "", "", "", "", ""});
            continue;
        }
        const std::string oursName = WithoutProgram(row.ours), baseName = WithoutProgram(row.baseline);
        const Results& oursResults = resultsFor(row.program, row.ours);
        const Results& baseResults = resultsFor(row.program, row.baseline);
        std::string whyOurs, whyBase, note;
        Kind oursKind = Kind::Time, baseKind = Kind::Time;
        double ours = NAN, base = NAN, ratio = NAN;
        // What the host's steal left of a wall time's pairs or rounds.
        Sifted sifted;
        if (Paired(row.ours) && !Paired(row.baseline)) {
            // Rounds: the least of ours, beside the one baseline; a round
            // that failed fails the row, whatever the others measured.
            std::map<long, double> steal;
            auto figures = oursResults.Figures(oursName, whyOurs, oursKind, &steal);
            const auto failures = oursResults.Failures(oursName);
            base = baseResults.Figure(baseName, whyBase, baseKind);
            if (!failures.empty()) {
                const auto& [index, message] = *failures.begin();
                whyOurs = "round " + std::to_string(index) + " " + message;
            } else if (!figures.empty()) {
                // Of a wall time, the rounds during which the host held the
                // processors are set aside, when enough are left.
                if (WallTime(row.ours)) {
                    sifted = Sift(steal, LeastRounds);
                    if (sifted.judged)
                        std::erase_if(figures, [&](const auto& f) { return sifted.kept.count(f.first) == 0; });
                }
                const auto [low, high] = std::minmax_element(
                    figures.begin(), figures.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
                ours = low->second;
                note = "least of " + std::to_string(figures.size()) + " round" + (figures.size() == 1 ? "" : "s") +
                       " (" + Show(low->second, oursKind) + " to " + Show(high->second, oursKind) + ")" +
                       SetAside(sifted);
            }
            if (!std::isnan(ours) && !std::isnan(base) && base > 0)
                ratio = ours / base;
            else if (!std::isnan(base) && !(base > 0))
                whyBase = "not above 0";
        } else if (Paired(row.ours)) {
            // Interleaved pairs: the ratio of each pair (ours and baseline of
            // one index), their median; beside it the median of each side. A
            // pair with a side that failed, or that has no partner, fails the
            // row: the median of the others would hide it.
            std::map<long, double> oursSteal, baseSteal;
            const auto oursFigures = oursResults.Figures(oursName, whyOurs, oursKind, &oursSteal);
            const auto baseFigures = baseResults.Figures(baseName, whyBase, baseKind, &baseSteal);
            const auto oursFailures = oursResults.Failures(oursName), baseFailures = baseResults.Failures(baseName);
            auto pairText = [](long index) { return "pair " + std::to_string(index) + " "; };
            std::vector<long> indices;
            std::vector<double> ratios, oursUsed, baseUsed;
            if (!oursFailures.empty()) {
                whyOurs = pairText(oursFailures.begin()->first) + oursFailures.begin()->second;
            } else if (!baseFailures.empty()) {
                whyBase = pairText(baseFailures.begin()->first) + baseFailures.begin()->second;
            } else if (!oursFigures.empty() && !baseFigures.empty()) {
                for (const auto& [index, value] : baseFigures) {
                    if (oursFigures.count(index) == 0 && whyOurs.empty())
                        whyOurs = pairText(index) + "not run";
                }
                for (const auto& [index, value] : oursFigures) {
                    const auto other = baseFigures.find(index);
                    if (other == baseFigures.end()) {
                        whyBase = whyBase.empty() ? pairText(index) + "not run" : whyBase;
                    } else if (!(other->second > 0)) {
                        whyBase = whyBase.empty() ? pairText(index) + "not above 0" : whyBase;
                    } else {
                        indices.push_back(index);
                        ratios.push_back(value / other->second);
                        oursUsed.push_back(value);
                        baseUsed.push_back(other->second);
                    }
                }
            }
            const bool told = !ratios.empty() && whyOurs.empty() && whyBase.empty();
            if (told && (WallTime(row.ours) || WallTime(row.baseline))) {
                // Of a wall time, the pairs during either side of which the
                // host held the processors are set aside, when enough are left.
                auto at = [](const std::map<long, double>& steal, long index) {
                    const auto found = steal.find(index);
                    return found != steal.end() ? found->second : NAN;
                };
                std::map<long, double> pairSteal;
                for (const long index : indices) {
                    const double a = at(oursSteal, index), b = at(baseSteal, index);
                    pairSteal[index] = std::isnan(a) || std::isnan(b) ? NAN : std::max(a, b);
                }
                sifted = Sift(pairSteal, LeastPairs);
                if (sifted.judged) {
                    std::vector<double> keptRatios, keptOurs, keptBase;
                    for (std::size_t i = 0; i < indices.size(); ++i) {
                        if (sifted.kept.count(indices[i]) != 0) {
                            keptRatios.push_back(ratios[i]);
                            keptOurs.push_back(oursUsed[i]);
                            keptBase.push_back(baseUsed[i]);
                        }
                    }
                    ratios.swap(keptRatios);
                    oursUsed.swap(keptOurs);
                    baseUsed.swap(keptBase);
                }
            }
            if (told) {
                ours = Median(oursUsed);
                base = Median(baseUsed);
                ratio = Median(ratios);
                const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
                note = "median of " + std::to_string(ratios.size()) + " interleaved pair" + (ratios.size() == 1 ? "" : "s") +
                       " (ratios " + Number(*low) + " to " + Number(*high) + ")" + SetAside(sifted);
            } else {
                // The side that could be told shows its median still.
                if (whyOurs.empty() && !oursFigures.empty()) {
                    std::vector<double> values;
                    for (const auto& [index, value] : oursFigures)
                        values.push_back(value);
                    ours = Median(values);
                }
                if (whyBase.empty() && !baseFigures.empty()) {
                    std::vector<double> values;
                    for (const auto& [index, value] : baseFigures)
                        values.push_back(value);
                    base = Median(values);
                }
            }
        } else {
            ours = oursResults.Figure(oursName, whyOurs, oursKind);
            base = baseResults.Figure(baseName, whyBase, baseKind);
            if (!std::isnan(ours) && !std::isnan(base) && base > 0)
                ratio = ours / base;
            else if (!std::isnan(base) && !(base > 0))
                whyBase = "not above 0";
        }
        std::string met;
        if (guarded) {
            const bool figured = bound ? !std::isnan(ours) : !std::isnan(ratio);
            if (!figured) {
                // A goal that cannot be told is not met.
                met = "no";
                miss(row, "no figure (" + (std::isnan(ours) ? "ours: " + whyOurs : "baseline: " + whyBase) + ")",
                     goalText);
            } else if (!sifted.judged) {
                met = "not judged";
                summary.notJudged.push_back("goal not judged: " + row.work + ": " + NotJudged(sifted));
            } else if (bound ? ours < Bound(row.goal) : ratio <= std::strtod(row.goal.c_str(), nullptr)) {
                met = "yes";
            } else {
                met = "no";
                miss(row, (bound ? Show(ours, oursKind) : "ratio " + Number(ratio)) + (note.empty() ? "" : ", " + note),
                     goalText);
            }
        }
        summary.table.push_back({row.work, std::isnan(ours) ? whyOurs : Show(ours, oursKind),
                                 std::isnan(base) ? whyBase : Show(base, baseKind),
                                 std::isnan(ratio) ? "-" : Number(ratio), row.goal, met});
        if (!note.empty())
            summary.table.push_back({"  " + note, "", "", "", "", ""});
        if (met == "not judged")
            summary.table.push_back({"  not judged: " + NotJudged(sifted), "", "", "", "", ""});
    }
    return summary;
}

std::string Print(const Summary& summary)
{
    std::string out;
    std::vector<std::size_t> widths(summary.table.empty() ? 0 : summary.table.front().size(), 0);
    for (const auto& line : summary.table)
        for (std::size_t c = 0; c < line.size() && c < widths.size(); ++c)
            widths[c] = std::max(widths[c], line[c].size());
    out += "== figures beside their baselines (ratio = ours / baseline)\n";
    for (std::size_t r = 0; r < summary.table.size(); ++r) {
        std::string text = "|";
        for (std::size_t c = 0; c < summary.table[r].size() && c < widths.size(); ++c)
            text += " " + Cell(summary.table[r][c], widths[c]) + " |";
        out += text + "\n";
        if (r == 0) {
            std::string rule = "|";
            for (std::size_t width : widths)
                rule += std::string(width + 2, '-') + "|";
            out += rule + "\n";
        }
    }
    for (const std::string& line : summary.missed)
        out += line + "\n";
    for (const std::string& line : summary.notJudged)
        out += line + "\n";
    out += std::to_string(summary.missed.size()) + " of the goals not met\n";
    out += std::to_string(summary.notJudged.size()) + " of the goals not judged\n";
    return out;
}

// A goal missed says more than one not judged.
int ExitStatus(const Summary& summary)
{
    if (!summary.missed.empty())
        return 1;
    return summary.notJudged.empty() ? 0 : 3;
}

int Run(const std::string& listPath, const std::string& folder, std::string& out, std::string& err)
{
    std::vector<Row> rows;
    std::string error;
    if (!ReadRows(listPath, rows, error)) {
        err += "bench-summary: " + error + "\n";
        return 2;
    }
    std::map<std::string, Results> programs;
    auto resultsOf = [&](const std::string& program) -> const Results& {
        auto found = programs.find(program);
        if (found == programs.end()) {
            Results results;
            const std::string path = folder + "/" + program + ".json";
            if (!results.Load(path))
                err += "bench-summary: " + path + ": " + results.Error() + "; its figures count as not run\n";
            found = programs.emplace(program, std::move(results)).first;
        }
        return found->second;
    };
    const Summary summary = Summarize(rows, resultsOf);
    out += Print(summary);
    return ExitStatus(summary);
}

} // namespace BenchSummary
