// bench-summary: the one table at the end of `./dev.sh bench`. Reads the
// JSON results the benchmark programs wrote (one file per program, named
// after it) and the list of figures that have a baseline, and prints, for
// each, the work, our figure, the baseline, their ratio and the goal.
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
// `baseline` may be "BigO": the row shows the complexity Google Benchmark
// fitted for `ours` (Complexity()), and the goal is the complexity wanted,
// or several that will do ("N or NlgN"). With "#counter" the complexity is
// fitted here, the same way, to that counter over the family's sizes
// ("name/N"), each size's least value over its repetitions: a count (of
// allocations, say) fits the same from run to run, where times move with the
// machine's load; "#real_time" fits the time itself, each size's least.
// `goal` is the largest ratio wanted ("1.05"), or a bound on our figure
// itself ("<2ms"), "-" when none was named.
#include <json/json.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Row {
    std::string work, program, ours, baseline, goal;
};

std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool ReadRows(const std::string& path, std::vector<Row>& rows, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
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
        if (fields.size() != 5) {
            error = path + ":" + std::to_string(number) + ": expected 5 fields separated by '|'";
            return false;
        }
        rows.push_back({fields[0], fields[1], fields[2], fields[3], fields[4]});
    }
    return true;
}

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

// What a figure is: a time (ns), a percent or a plain number.
enum class Kind { Time, Percent, Number };

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The results of one program: every benchmark's entry by name; for
// repeated runs the median aggregate stands for the name.
class Results {
public:
    bool Load(const std::string& path)
    {
        std::ifstream in(path);
        if (!in)
            return false;
        std::stringstream text;
        text << in.rdbuf();
        Json::Value root;
        Json::CharReaderBuilder builder;
        std::string errors;
        std::istringstream json(WithoutNonNumbers(text.str()));
        if (!Json::parseFromStream(builder, json, &root, &errors))
            return false;
        for (const Json::Value& b : root["benchmarks"]) {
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
        return true;
    }

    // The figure (ns, or the counter's value) of `wanted`, or NaN with `why`.
    double Figure(const std::string& wanted, std::string& why, Kind& kind) const
    {
        kind = Kind::Time;
        // "~cpu": the processor time of the benchmark.
        const bool processor = EndsWith(wanted, "~cpu");
        const std::string text = processor ? wanted.substr(0, wanted.size() - 4) : wanted;
        std::string name = text, counter;
        bool perItem = false, counterValue = false;
        if (const auto at = text.rfind('@'); at != std::string::npos) {
            name = text.substr(0, at);
            counter = text.substr(at + 1);
            perItem = true;
        } else if (const auto hash = text.rfind('#'); hash != std::string::npos) {
            name = text.substr(0, hash);
            counter = text.substr(hash + 1);
            counterValue = true;
        }
        const Json::Value* entry = nullptr;
        // A benchmark timed on the wall clock carries "/real_time" in its name.
        for (const std::string& candidate : {name, name + "/real_time"}) {
            if (const auto m = medians_.find(candidate); m != medians_.end())
                entry = &m->second;
            else if (const auto r = runs_.find(candidate); r != runs_.end())
                entry = &r->second;
            if (entry != nullptr) {
                name = candidate;
                break;
            }
        }
        if (entry == nullptr) {
            const auto e = errors_.find(name);
            why = e != errors_.end() ? "error: " + e->second : "not run";
            return NAN;
        }
        // "@10000": a fixed number of items.
        const bool fixedCount = perItem && !counter.empty() && counter.find_first_not_of("0123456789") == std::string::npos;
        if (!counter.empty() && !fixedCount && !entry->isMember(counter)) {
            why = "no counter " + counter;
            return NAN;
        }
        if (counterValue) {
            const double value = (*entry)[counter].asDouble();
            if (EndsWith(counter, "_us"))
                return value * 1e3;
            kind = EndsWith(counter, "_percent") ? Kind::Percent : Kind::Number;
            return value;
        }
        double ns = ToNanoseconds((*entry)[processor ? "cpu_time" : "real_time"].asDouble(),
                                  entry->get("time_unit", "ns").asString());
        if (perItem) {
            const double items = fixedCount ? std::strtod(counter.c_str(), nullptr) : (*entry)[counter].asDouble();
            if (items <= 0) {
                why = "counter " + counter + " is 0";
                return NAN;
            }
            ns /= items;
        }
        return ns;
    }

    std::string BigO(const std::string& wanted) const
    {
        const auto hash = wanted.rfind('#');
        if (hash == std::string::npos) {
            const auto b = bigO_.find(wanted);
            return b != bigO_.end() ? b->second : std::string("not run");
        }
        const std::string name = wanted.substr(0, hash) + "/", counter = wanted.substr(hash + 1);
        std::map<double, double> least;
        for (const auto& [runName, entry] : runs_) {
            if (runName.compare(0, name.size(), name) != 0 || !entry.isMember(counter))
                continue;
            // "name/N", or "name/N/repeats:5" and the like.
            const std::string rest = runName.substr(name.size());
            const std::string size = rest.substr(0, rest.find('/'));
            if (size.empty() || size.find_first_not_of("0123456789") != std::string::npos)
                continue;
            const double n = std::strtod(size.c_str(), nullptr), value = entry[counter].asDouble();
            const auto [at, added] = least.emplace(n, value);
            if (!added)
                at->second = std::min(at->second, value);
        }
        std::vector<double> n, y;
        for (const auto& [size, value] : least) {
            n.push_back(size);
            y.push_back(value);
        }
        return n.size() < 2 ? std::string("not run") : Fit(n, y);
    }

private:
    // The complexity whose curve, scaled by least squares, leaves the least
    // relative error, among those Google Benchmark tries, named as it names them.
    static std::string Fit(const std::vector<double>& n, const std::vector<double>& y)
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
        std::string best = "-";
        double bestError = INFINITY, sum = 0;
        for (const double v : y)
            sum += v;
        const double mean = sum / static_cast<double>(y.size());
        for (const Curve& curve : curves) {
            double gg = 0, yg = 0;
            for (std::size_t i = 0; i < n.size(); ++i) {
                gg += curve.f(n[i]) * curve.f(n[i]);
                yg += y[i] * curve.f(n[i]);
            }
            const double coefficient = yg / gg;
            double squares = 0;
            for (std::size_t i = 0; i < n.size(); ++i) {
                const double off = y[i] - coefficient * curve.f(n[i]);
                squares += off * off;
            }
            const double error = std::sqrt(squares / static_cast<double>(n.size())) / mean;
            if (error < bestError) {
                bestError = error;
                best = curve.name;
            }
        }
        return best;
    }

    std::multimap<std::string, Json::Value> runs_;
    std::map<std::string, Json::Value> medians_;
    std::map<std::string, std::string> bigO_;
    std::map<std::string, std::string> errors_;
};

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

std::string Cell(const std::string& text, std::size_t width)
{
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench-summary RATIOS_FILE RESULTS_FOLDER\n");
        return 2;
    }
    std::vector<Row> rows;
    std::string error;
    if (!ReadRows(argv[1], rows, error)) {
        std::fprintf(stderr, "bench-summary: %s\n", error.c_str());
        return 2;
    }
    std::map<std::string, Results> programs;
    auto resultsOf = [&](const std::string& program) -> const Results& {
        auto found = programs.find(program);
        if (found == programs.end()) {
            Results results;
            if (!results.Load(std::string(argv[2]) + "/" + program + ".json"))
                results = Results();
            found = programs.emplace(program, std::move(results)).first;
        }
        return found->second;
    };
    // "[Program]name" is a figure of another program.
    auto figure = [&](const std::string& program, const std::string& wanted, std::string& why, Kind& kind) {
        if (wanted.size() > 2 && wanted[0] == '[') {
            if (const auto close = wanted.find(']'); close != std::string::npos)
                return resultsOf(wanted.substr(1, close - 1)).Figure(wanted.substr(close + 1), why, kind);
        }
        return resultsOf(program).Figure(wanted, why, kind);
    };
    std::vector<std::vector<std::string>> table;
    table.push_back({"work", "ours", "baseline", "ratio", "goal", "met"});
    int missed = 0;
    for (const Row& row : rows) {
        if (row.baseline == "BigO") {
            const std::string fitted = resultsOf(row.program).BigO(row.ours);
            // The goal may name several complexities that will do ("N or NlgN").
            bool wanted = false;
            for (std::size_t at = 0; at <= row.goal.size();) {
                const std::size_t next = std::min(row.goal.find(" or ", at), row.goal.size());
                wanted = wanted || row.goal.compare(at, next - at, fitted) == 0;
                at = next + 4;
            }
            const std::string met = row.goal == "-" ? "" : (wanted ? "yes" : "no");
            missed += met == "no" ? 1 : 0;
            table.push_back({row.work, fitted, "-", "-", row.goal, met});
            continue;
        }
        std::string whyOurs, whyBase;
        Kind oursKind = Kind::Time, baseKind = Kind::Time;
        const double ours = figure(row.program, row.ours, whyOurs, oursKind);
        const double base = figure(row.program, row.baseline, whyBase, baseKind);
        std::string ratio = "-", met;
        if (!std::isnan(ours) && !std::isnan(base) && base > 0) {
            char text[32];
            std::snprintf(text, sizeof text, "%.2f", ours / base);
            ratio = text;
            if (row.goal != "-") {
                met = (row.goal[0] == '<' ? ours < Bound(row.goal) : ours / base <= std::strtod(row.goal.c_str(), nullptr))
                          ? "yes"
                          : "no";
                missed += met == "no" ? 1 : 0;
            }
        }
        table.push_back({row.work, std::isnan(ours) ? whyOurs : Show(ours, oursKind),
                         std::isnan(base) ? whyBase : Show(base, baseKind), ratio, row.goal, met});
    }
    std::vector<std::size_t> widths(table.front().size(), 0);
    for (const auto& line : table)
        for (std::size_t c = 0; c < line.size(); ++c)
            widths[c] = std::max(widths[c], line[c].size());
    std::printf("== figures beside their baselines (ratio = ours / baseline)\n");
    for (std::size_t r = 0; r < table.size(); ++r) {
        std::string text = "|";
        for (std::size_t c = 0; c < table[r].size(); ++c)
            text += " " + Cell(table[r][c], widths[c]) + " |";
        std::printf("%s\n", text.c_str());
        if (r == 0) {
            std::string rule = "|";
            for (std::size_t width : widths)
                rule += std::string(width + 2, '-') + "|";
            std::printf("%s\n", rule.c_str());
        }
    }
    std::printf("%d of the goals not met\n", missed);
    return 0;
}
