// morb-soak: drives a running simulated server for a given time as remote
// controllers do and measures it. Clients keep their connection and send
// keep-alives, server parameter requests, console reads and link openings at
// a bounded rate; one of them changes the screen now and then; a probe opens
// a fresh connection every half second. Every answer's latency is written to
// a file. Every sample period it reads the server process (resident memory,
// threads, descriptors, processor time), the supervisor's figures (the
// interrupts too late from the run's figures file while it moves, alarms and
// saves from the logs), the times the remote-access server was held and the
// thumbnails' write errors, prints one row, and at the end a table and a
// verdict.
#include "MorbClient/MorbClient.h"
#include "MorbClient/SoakFigures.h"
#include "ReplacedFile.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Sim::Morb::Bytes;

constexpr unsigned AnswerLimitMs = 2000;
constexpr unsigned ProbePeriodMs = 500;
constexpr unsigned ScreenChangeSeconds = 15;
// Samples taken before the figures are compared: the start-up (thumbnails,
// the first saves) is over by then.
constexpr std::size_t WarmUpSamples = 2;
// A trend is a line through two samples after the warm-up at least.
constexpr std::size_t TrendSamples = WarmUpSamples + 2;
// Above these the verdict says so. The memory judged is the process's own
// resident memory (anonymous and shared): the pages of its program and
// library files the kernel drops and reads again as the machine needs them,
// which moves the whole resident figure by a megabyte or more on a busy
// machine without the process doing anything.
constexpr double MemoryGrowthLimitMbPerHour = 2.0;
constexpr double MemoryGrowthLimitMb = 0.5; // over the samples after the warm-up
constexpr long DescriptorGrowthLimit = 4;

struct Options {
    std::string host = "127.0.0.1";
    unsigned port = MORB_TCP_PORT;
    unsigned seconds = 600;
    unsigned clients = 4;
    double rate = 6.0; // requests a second, each client
    unsigned samplePeriod = 60;
    int pid = 0;
    std::string root;
    std::string answers; // the latency file
    // The screens the first client shows in turn, a change every 15 s.
    std::vector<std::string> screens = {"1 F 0", "1 F E", "2 F 7", "7 D 0", "1 F 1", "5 1 0"};
};

int Usage()
{
    std::fprintf(stderr,
                 "usage: morb-soak --pid PID --root DIR [--host A] [--port P] [--seconds S] [--clients N]\n"
                 "                 [--rate R] [--sample S] [--answers FILE] [--screens LIST]\n"
                 "  drives the server for S seconds (default 600) with N clients (default 4, at most 6)\n"
                 "  at R requests a second each (default 6, at most 20), samples the process PID and\n"
                 "  the logs under DIR every S seconds (default 60), writes every answer's latency to\n"
                 "  FILE (default DIR/../answers.csv) and prints a table and a verdict. The first client\n"
                 "  shows the screens of LIST in turn (codes of three characters, comma separated;\n"
                 "  default 1F0,1FE,2F7,7D0,1F1,510).\n"
                 "  Exit status: 0 nothing to report, 1 the verdict found something, 2 bad arguments.\n"
                 "morb-soak --free-net: prints a board network 127.0.N whose first addresses are free\n");
    return 2;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// ---------------------------------------------------------------- answers

enum Kind { KeepAlive, ServerParam, Console, LinkOpen, LinkClose, Screen, Probe, Kinds };
const char* const KindNames[Kinds] = {"keepalive", "serverparam", "console", "link open", "link close", "screen",
                                      "probe"};

struct Answer {
    double at = 0;      // seconds since the start
    Kind kind = KeepAlive;
    int client = 0;
    double ms = 0;      // latency
    bool ok = false;
    std::string what;   // why it failed
};

constexpr const char* AnswersHeader = "seconds,kind,client,latency_ms,ok,error\n";

std::string AnswerLine(const Answer& a)
{
    char line[256];
    std::snprintf(line, sizeof line, "%.3f,%s,%d,%.3f,%d,%s\n", a.at, KindNames[a.kind], a.client, a.ms, a.ok ? 1 : 0,
                  a.what.c_str());
    return line;
}

// Every answer, in memory and in the latency file as it comes.
class Answers {
public:
    explicit Answers(const std::string& path) : m_path(path), m_file(path)
    {
        if (m_file) {
            m_file << AnswersHeader;
            m_held = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        }
    }
    ~Answers()
    {
        if (m_held >= 0)
            ::close(m_held);
    }
    Answers(const Answers&) = delete;
    Answers& operator=(const Answers&) = delete;
    bool Open() const { return static_cast<bool>(m_file); }
    void Add(const Answer& a)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_all.push_back(a);
        // In the file as it comes: a run stopped outright keeps what it had.
        m_file << AnswerLine(a) << std::flush;
    }
    // A latency file removed during the run (with its folder, say) is
    // written again whole from memory, its folder made again: the answers
    // are the run's record. False when that failed too.
    bool KeepFile(bool& rewritten)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_file.flush();
        // The file written, held open: still linked, and still the one at
        // the path.
        struct stat held {}, now {};
        rewritten = false;
        if (m_held >= 0 && ::fstat(m_held, &held) == 0 && held.st_nlink > 0 && ::stat(m_path.c_str(), &now) == 0 &&
            now.st_dev == held.st_dev && now.st_ino == held.st_ino)
            return true;
        rewritten = true;
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(m_path).parent_path(), ignored);
        std::string text = AnswersHeader;
        for (const Answer& a : m_all)
            text += AnswerLine(a);
        // Not flushed: the run's record, not a file that must outlive a crash.
        QrvPlatform::ReplacedFile::Options options;
        options.mode = 0666; // under the umask
        options.flush = false;
        options.temporarySuffix = ".tmp";
        options.releaseOld = false;
        QrvPlatform::ReplacedFile again(m_path, options);
        return again.Write(text.data(), text.size()) && again.Commit();
    }
    const std::string& Path() const { return m_path; }
    std::vector<Answer> Since(std::size_t& from)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        std::vector<Answer> out(m_all.begin() + static_cast<long>(from), m_all.end());
        from = m_all.size();
        return out;
    }
    std::vector<Answer> All()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_file.flush();
        return m_all;
    }

private:
    std::mutex m_lock;
    std::string m_path;
    std::ofstream m_file;
    int m_held = -1;
    std::vector<Answer> m_all;
};

// ---------------------------------------------------------------- the run's clock and stop

class Run {
public:
    Run() : m_start(Clock::now()) {}
    double Now() const { return std::chrono::duration<double>(Clock::now() - m_start).count(); }
    bool Stopped() const { return m_stop.load(); }
    void Stop()
    {
        m_stop = true;
        m_wake.notify_all();
    }
    // Sleeps until the time or the stop, whichever comes first.
    void SleepUntil(Clock::time_point t)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_wake.wait_until(lock, t, [&] { return m_stop.load(); });
    }

private:
    const Clock::time_point m_start;
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;
    std::condition_variable m_wake;
};

// ---------------------------------------------------------------- remote controllers

// One request and its answer on a kept connection; the latency, or a
// failure (the connection is then made again by the caller).
bool Exchange(Sim::Morb::Client& client, MORB_CMDID id, const std::vector<std::uint32_t>& args, const Bytes& payload,
              MORB_CMD& answer, double& ms, std::string& what)
{
    const auto start = Clock::now();
    std::uint32_t status = client.Send(id, args, payload);
    if (status == 0)
        status = client.ReadAnswer(&answer, AnswerLimitMs);
    ms = Ms(Clock::now() - start);
    if (status != 0) {
        char text[32];
        std::snprintf(text, sizeof text, "status 0x%08X", status);
        what = text;
        return false;
    }
    if (answer.CmdId_U32 != static_cast<std::uint32_t>(id)) {
        what = "answer to another command";
        return false;
    }
    return true;
}

Bytes Keys(const std::vector<std::uint16_t>& keys)
{
    Bytes out;
    for (std::uint16_t k : keys) {
        out.push_back(static_cast<std::uint8_t>(k));
        out.push_back(static_cast<std::uint8_t>(k >> 8));
    }
    return out;
}

// The menu's level list, then the three characters of a screen: from a
// screen the first Backspace opens the menu at its category's screens, the
// next two go back a level each (at the level list one does nothing).
Bytes ScreenKeys(const char* code)
{
    std::vector<std::uint16_t> keys = {0x0008, 0x0008, 0x0008};
    for (const char* c = code; *c != '\0'; ++c)
        if (*c != ' ')
            keys.push_back(static_cast<std::uint16_t>(*c));
    return Keys(keys);
}

struct Target {
    sockaddr_in tcp{};
    std::string host;
};

// A remote controller: one connection, a cycle of requests at its rate; the
// first two also open and close a link of their own every tenth request (the
// database and management links, which every server serves).
void Controller(int index, const Options& o, const Target& target, Run& run, Answers& answers)
{
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / o.rate));
    Sim::Morb::Client client;
    auto answer = std::make_unique<MORB_CMD>();
    const bool linking = index < 2;
    const unsigned link = index == 0 ? 6 : 7;
    std::size_t screen = 0;
    double nextScreen = ScreenChangeSeconds;
    Clock::time_point next = Clock::now();
    for (unsigned n = 0; !run.Stopped(); ++n) {
        run.SleepUntil(next);
        if (run.Stopped())
            break;
        next += period;
        if (next < Clock::now())
            next = Clock::now() + period; // late: no burst to catch up
        if (!client.IsConnected()) {
            const auto start = Clock::now();
            if (!client.Connect(target.tcp, AnswerLimitMs)) {
                answers.Add({run.Now(), KeepAlive, index, Ms(Clock::now() - start), false, "cannot connect"});
                continue;
            }
        }
        Answer a{run.Now(), KeepAlive, index, 0, false, {}};
        bool ok = true;
        if (index == 0 && run.Now() >= nextScreen) {
            nextScreen = run.Now() + ScreenChangeSeconds;
            a.kind = Screen;
            ok = Exchange(client, MORB_CMDID_CONSOLE, {}, ScreenKeys(o.screens[screen++ % o.screens.size()].c_str()), *answer, a.ms, a.what);
        } else if (linking && n % 10 == 9) {
            // The link: the peer's handshake, then open and close by this client.
            Sim::Morb::LinkPeer peer;
            const auto port = static_cast<std::uint16_t>(MORB_LINK_BASE_PORT + link);
            if (!peer.SendConnect(Sim::Morb::Endpoint(target.host.c_str(), port), "1000") ||
                peer.FinishConnect(AnswerLimitMs) != 0) {
                answers.Add({run.Now(), LinkOpen, index, 0, false, "no connect reply on the link"});
                continue;
            }
            a.kind = LinkOpen;
            ok = Exchange(client, MORB_CMDID_OPENDSPPORT, {link, 17, 1000}, {}, *answer, a.ms, a.what);
            if (ok && Sim::Morb::Client::Codes(*answer).first != 0) {
                char text[48];
                std::snprintf(text, sizeof text, "link refused: status 0x%08X", Sim::Morb::Client::Codes(*answer).first);
                a.what = text;
                a.ok = false;
                answers.Add(a);
                continue;
            }
            if (ok) {
                a.ok = true;
                answers.Add(a);
                peer.Write(Bytes{'s', 'o', 'a', 'k'});
                a = Answer{run.Now(), LinkClose, index, 0, false, {}};
                ok = Exchange(client, MORB_CMDID_CLOSEDSPPORT, {link}, {}, *answer, a.ms, a.what);
            }
        } else if (n % 10 < 4 || n % 10 == 9) {
            ok = Exchange(client, MORB_CMDID_KEEPALIVE, {}, {}, *answer, a.ms, a.what);
        } else if (n % 10 < 7) {
            a.kind = ServerParam;
            ok = Exchange(client, MORB_CMDID_SERVERPARAM, {0xFFFFFFFFu}, {}, *answer, a.ms, a.what);
        } else {
            a.kind = Console;
            ok = Exchange(client, MORB_CMDID_CONSOLE, {}, {}, *answer, a.ms, a.what);
        }
        a.ok = ok;
        answers.Add(a);
        if (!ok)
            client.Close(); // a late answer must not be taken for the next one
    }
}

// A fresh connection every half second: refused (nothing listens), timed out
// (nothing accepts) or answered.
void ProbeLoop(const Options& o, const Target& target, Run& run, Answers& answers)
{
    Clock::time_point next = Clock::now();
    while (!run.Stopped()) {
        run.SleepUntil(next);
        if (run.Stopped())
            break;
        next += std::chrono::milliseconds(ProbePeriodMs);
        Answer a{run.Now(), Probe, -1, 0, false, {}};
        const auto start = Clock::now();
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            a.what = "no socket";
            answers.Add(a);
            continue;
        }
        int error = 0;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&target.tcp), sizeof target.tcp) != 0) {
            error = errno;
            if (error == EINPROGRESS) {
                pollfd p{fd, POLLOUT, 0};
                if (::poll(&p, 1, static_cast<int>(AnswerLimitMs)) == 1) {
                    socklen_t length = sizeof error;
                    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
                } else {
                    error = ETIMEDOUT;
                }
            }
        }
        ::close(fd);
        a.ms = Ms(Clock::now() - start);
        a.ok = error == 0;
        if (!a.ok)
            a.what = error == ECONNREFUSED ? "connection refused" : error == ETIMEDOUT ? "connect timed out"
                                                                                     : std::strerror(error);
        answers.Add(a);
        (void)o;
    }
}

// ---------------------------------------------------------------- samples

struct Sample {
    double at = 0;
    double rssMb = 0;
    double ownMb = 0; // resident, anonymous and shared
    long threads = 0;
    long descriptors = 0;
    double cpuPercent = 0;
    long children = 0;
    long tooLate = -1; // -1: not read
    // From the run's logs, -1 each when they were not read (logsWhy says why).
    long alarms = -1;
    long saves = -1;
    long held = -1; // the remote-access server held (not served 2 s or more)
    long thumbnailErrors = -1;
    std::string logsWhy;
    unsigned long listener = 0; // inode of the server's listening socket, 0: none
    long answered = 0;
    long failed = 0;
    double p50 = 0, p99 = 0, max = 0;
};

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

long Field(const std::string& status, const char* name)
{
    const std::size_t at = status.find(name);
    return at == std::string::npos ? -1 : std::strtol(status.c_str() + at + std::strlen(name), nullptr, 10);
}

// utime + stime of the process, in clock ticks.
long long CpuTicks(int pid)
{
    const std::string stat = Slurp("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string f;
    long long utime = 0, stime = 0;
    for (int i = 3; fields >> f; ++i) {
        if (i == 14)
            utime = std::atoll(f.c_str());
        if (i == 15) {
            stime = std::atoll(f.c_str());
            break;
        }
    }
    return utime + stime;
}

long CountEntries(const std::string& folder)
{
    long n = 0;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(d))
            n += e->d_name[0] != '.' ? 1 : 0;
        ::closedir(d);
    }
    return n;
}

long Children(int pid)
{
    long n = 0;
    if (DIR* d = ::opendir("/proc")) {
        while (const dirent* e = ::readdir(d)) {
            const int other = std::atoi(e->d_name);
            if (other <= 0)
                continue;
            const std::string stat = Slurp("/proc/" + std::to_string(other) + "/stat");
            const std::size_t close = stat.rfind(')');
            if (close != std::string::npos && std::atoi(stat.c_str() + close + 4) == pid)
                ++n;
        }
        ::closedir(d);
    }
    return n;
}

// The inode of the socket listening on the server's address and port (0: none).
unsigned long ListenerInode(const Target& target)
{
    char local[16];
    std::snprintf(local, sizeof local, "%08X:%04X", static_cast<unsigned>(target.tcp.sin_addr.s_addr),
                  static_cast<unsigned>(ntohs(target.tcp.sin_port)));
    std::istringstream lines(Slurp("/proc/net/tcp"));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string slot, address, remote, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> address >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
        if (address == local && state == "0A")
            return std::strtoul(inode.c_str(), nullptr, 10);
    }
    return 0;
}

double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t i = static_cast<std::size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1;
    return v[std::min(i, v.size() - 1)];
}

void PrintHeader()
{
    std::printf("%7s %8s %7s %7s %5s %6s %5s %7s %6s %5s %6s %6s %7s %6s %8s %8s %8s\n", "minute", "RSS MB",
                "own MB", "threads", "fds", "CPU %", "kids", "TooLate", "alarms", "saves", "held", "thumbE", "answers",
                "failed", "p50 ms", "p99 ms", "max ms");
}

// A figure read, or "?" (-1: not read).
std::string Figure(long value) { return value < 0 ? std::string("?") : std::to_string(value); }

void PrintRow(const Sample& s)
{
    std::printf("%7.1f %8.1f %7.2f %7ld %5ld %6.1f %5ld %7s %6s %5s %6s %6s %7ld %6ld %8.2f %8.2f %8.2f\n",
                s.at / 60, s.rssMb, s.ownMb, s.threads, s.descriptors, s.cpuPercent, s.children, Figure(s.tooLate).c_str(),
                Figure(s.alarms).c_str(), Figure(s.saves).c_str(), Figure(s.held).c_str(),
                Figure(s.thumbnailErrors).c_str(), s.answered, s.failed, s.p50, s.p99, s.max);
    std::fflush(stdout);
}

// A list of screen codes ("1 1 0,1F0"): three characters of the menu each.
bool ParseScreens(const std::string& list, std::vector<std::string>& screens)
{
    std::vector<std::string> parsed;
    std::string code;
    for (std::size_t i = 0; i <= list.size(); ++i) {
        const char c = i < list.size() ? list[i] : ',';
        if (c == ',') {
            if (code.size() != 3)
                return false;
            parsed.push_back(code);
            code.clear();
        } else if (c != ' ') {
            if (!std::isalnum(static_cast<unsigned char>(c)))
                return false;
            code.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        }
    }
    screens = parsed;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--free-net") {
            const int n = Sim::Morb::FreeBoardNetwork(100, 100);
            if (n >= 0) {
                std::printf("127.0.%d\n", n);
                return 0;
            }
            std::fprintf(stderr, "morb-soak: no free board network in 127.0.100-199\n");
            return 1;
        }
        if (i + 1 >= argc)
            return Usage();
        const char* v = argv[++i];
        char* end = nullptr;
        const double number = std::strtod(v, &end);
        const bool numeric = end != v && *end == '\0' && number > 0;
        if (a == "--host")
            o.host = v;
        else if (a == "--root")
            o.root = v;
        else if (a == "--answers")
            o.answers = v;
        else if (a == "--screens") {
            if (!ParseScreens(v, o.screens))
                return Usage();
        }
        else if (!numeric)
            return Usage();
        else if (a == "--port" && number <= 65535)
            o.port = static_cast<unsigned>(number);
        else if (a == "--seconds")
            o.seconds = static_cast<unsigned>(number);
        else if (a == "--clients" && number <= 6)
            o.clients = static_cast<unsigned>(number);
        else if (a == "--rate" && number <= 20)
            o.rate = number;
        else if (a == "--sample")
            o.samplePeriod = static_cast<unsigned>(number);
        else if (a == "--pid")
            o.pid = static_cast<int>(number);
        else
            return Usage();
    }
    if (o.pid <= 0 || o.root.empty() || o.clients == 0 || o.samplePeriod == 0)
        return Usage();
    if (!Sim::Morb::ParseEndpoint(o.host.c_str(), 0)) {
        std::fprintf(stderr, "morb-soak: --host: not an IPv4 address: %s\n", o.host.c_str());
        return 2;
    }
    if (::kill(o.pid, 0) != 0) {
        std::fprintf(stderr, "morb-soak: no process %d\n", o.pid);
        return 2;
    }
    if (o.answers.empty())
        o.answers = o.root + "/../answers.csv";
    Answers answers(o.answers);
    if (!answers.Open()) {
        std::fprintf(stderr, "morb-soak: cannot write %s\n", o.answers.c_str());
        return 2;
    }
    Target target;
    target.host = o.host;
    target.tcp = Sim::Morb::Endpoint(o.host.c_str(), static_cast<std::uint16_t>(o.port));
    const std::string logs = o.root + "/mnt/APPS/data/log/";
    const std::string proc = "/proc/" + std::to_string(o.pid);
    const long hz = ::sysconf(_SC_CLK_TCK);

    std::printf("morb-soak: %u s on %s:%u, %u clients at %.1f requests/s each, samples every %u s, answers in %s\n",
                o.seconds, o.host.c_str(), o.port, o.clients, o.rate, o.samplePeriod, o.answers.c_str());
    PrintHeader();
    Run run;
    std::vector<std::thread> threads;
    for (unsigned c = 0; c < o.clients; ++c)
        threads.emplace_back([&, c] { Controller(static_cast<int>(c), o, target, run, answers); });
    threads.emplace_back([&] { ProbeLoop(o, target, run, answers); });

    // The interrupts too late from the run's figures file, which the
    // simulated run rewrites whole every second (no screen change of a
    // client can come between), taken only when its fields moved since the
    // reading before: this first reading is what the first sample's must
    // move from.
    Sim::Morb::RunFiguresFile figures(o.root + "/mnt/APPS/data/sim/figures");
    figures.Read();
    std::set<Sim::Morb::RunFiguresFile::Why> told;
    // The supervisor's alarms, the saves, the times the remote-access
    // server was held and the thumbnails' write errors, from the logs the
    // run still writes.
    Sim::Morb::RunLogs logLines(logs, {"ALARM", "Save Complete", "[MORB] Not served for", "Error writing to ffmpeg"},
                                o.pid);
    std::set<Sim::Morb::RunLogs::Why> toldLogs;

    std::vector<Sample> samples;
    std::size_t seen = 0;
    long long lastTicks = CpuTicks(o.pid);
    double lastAt = run.Now();
    bool gone = false;
    const auto start = Clock::now();
    for (unsigned k = 1; !gone; ++k) {
        const auto due = start + std::chrono::seconds(std::min<unsigned long long>(
                                     static_cast<unsigned long long>(k) * o.samplePeriod, o.seconds));
        std::this_thread::sleep_until(due);
        Sample s;
        s.at = run.Now();
        const std::string status = Slurp(proc + "/status");
        if (status.empty()) {
            gone = true;
            std::printf("morb-soak: the server process %d ended\n", o.pid);
            break;
        }
        s.rssMb = static_cast<double>(Field(status, "VmRSS:")) / 1024.0;
        s.ownMb = static_cast<double>(Field(status, "RssAnon:") + Field(status, "RssShmem:")) / 1024.0;
        s.threads = Field(status, "Threads:");
        s.descriptors = CountEntries(proc + "/fd");
        const long long ticks = CpuTicks(o.pid);
        s.cpuPercent = 100.0 * static_cast<double>(ticks - lastTicks) / static_cast<double>(hz) / (s.at - lastAt);
        lastTicks = ticks;
        lastAt = s.at;
        s.children = Children(o.pid);
        s.listener = ListenerInode(target);
        const Sim::Morb::RunFiguresFile::Reading reading = figures.Read();
        s.tooLate = reading.tooLate;
        const Sim::Morb::RunLogs::Reading lines = logLines.Read();
        if (lines.counts.size() == 4) {
            s.alarms = lines.counts[0];
            s.saves = lines.counts[1];
            s.held = lines.counts[2];
            s.thumbnailErrors = lines.counts[3];
        } else {
            s.logsWhy = lines.reason;
        }
        std::vector<double> ms;
        for (const Answer& a : answers.Since(seen)) {
            if (a.kind == Probe)
                continue;
            if (a.ok)
                ms.push_back(a.ms);
            else
                ++s.failed;
        }
        s.answered = static_cast<long>(ms.size());
        s.p50 = Percentile(ms, 0.50);
        s.p99 = Percentile(ms, 0.99);
        s.max = ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
        samples.push_back(s);
        PrintRow(s);
        // Why a figure is "?", the first time each reason is met.
        if (reading.tooLate < 0 && told.insert(reading.why).second) {
            std::printf("        TooLate ?: %s\n", reading.reason.c_str());
            std::fflush(stdout);
        }
        if (!s.logsWhy.empty() && toldLogs.insert(lines.why).second) {
            std::printf("        alarms, saves, held, thumbE ?: %s\n", s.logsWhy.c_str());
            std::fflush(stdout);
        }
        if (std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count() >= o.seconds)
            break;
    }
    run.Stop();
    for (std::thread& t : threads)
        t.join();

    // ---------------------------------------------------------------- table and verdict
    const std::vector<Answer> all = answers.All();
    std::printf("\nAnswers by kind (latency in ms):\n");
    std::printf("%-12s %8s %7s %8s %8s %8s %8s\n", "kind", "answers", "failed", "p50", "p99", "p99.9", "max");
    for (int k = 0; k < Kinds; ++k) {
        std::vector<double> ms;
        long failed = 0;
        for (const Answer& a : all) {
            if (a.kind != k)
                continue;
            if (a.ok)
                ms.push_back(a.ms);
            else
                ++failed;
        }
        if (ms.empty() && failed == 0)
            continue;
        std::printf("%-12s %8zu %7ld %8.2f %8.2f %8.2f %8.2f\n", KindNames[k], ms.size(), failed,
                    Percentile(ms, 0.5), Percentile(ms, 0.99), Percentile(ms, 0.999),
                    ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()));
    }
    std::vector<Answer> slowest;
    for (const Answer& a : all)
        if (a.ok)
            slowest.push_back(a);
    std::sort(slowest.begin(), slowest.end(), [](const Answer& a, const Answer& b) { return a.ms > b.ms; });
    std::printf("\nSlowest answers:\n");
    for (std::size_t i = 0; i < slowest.size() && i < 5; ++i)
        std::printf("  %8.2f ms  %-12s client %2d at %.1f s\n", slowest[i].ms, KindNames[slowest[i].kind],
                    slowest[i].client, slowest[i].at);
    // Failures, grouped into windows (failures less than 2 s apart).
    std::printf("\nFailures:\n");
    std::vector<Sim::Morb::Failure> failed;
    for (const Answer& a : all)
        if (!a.ok)
            failed.push_back({a.at, std::string(KindNames[a.kind]) + ": " + a.what});
    const long failures = static_cast<long>(failed.size());
    for (const std::string& window : Sim::Morb::FailureWindows(std::move(failed), 2.0))
        std::printf("  %s\n", window.c_str());
    if (failures == 0)
        std::printf("  none\n");

    std::printf("\nVerdict:\n");
    int findings = 0;
    auto say = [&](bool finding, const std::string& text) {
        findings += finding ? 1 : 0;
        std::printf("  %s %s\n", finding ? "[!]" : "[ok]", text.c_str());
    };
    if (samples.size() < TrendSamples) {
        // Too short for a trend: said, and what follows is judged all the same.
        std::printf("  [--] too short for the trends of memory, descriptors and threads: %zu sample%s, at least %zu "
                    "needed (%zu s at one sample every %u s)\n",
                    samples.size(), samples.size() == 1 ? "" : "s", TrendSamples,
                    TrendSamples * o.samplePeriod, o.samplePeriod);
    } else {
        std::vector<double> hours, own;
        long fdMin = samples[WarmUpSamples].descriptors, fdMax = fdMin;
        long threadMin = samples[WarmUpSamples].threads, threadMax = threadMin;
        for (std::size_t i = WarmUpSamples; i < samples.size(); ++i) {
            hours.push_back(samples[i].at / 3600.0);
            own.push_back(samples[i].ownMb);
            fdMin = std::min(fdMin, samples[i].descriptors);
            fdMax = std::max(fdMax, samples[i].descriptors);
            threadMin = std::min(threadMin, samples[i].threads);
            threadMax = std::max(threadMax, samples[i].threads);
        }
        const Sim::Morb::MemoryTrend memory =
            Sim::Morb::JudgeMemory(hours, own, MemoryGrowthLimitMbPerHour, MemoryGrowthLimitMb);
        char text[256];
        std::snprintf(text, sizeof text,
                      "resident memory (own) %+.2f MB per hour after the warm-up, %+.2f MB over its %.0f min "
                      "(limits %.1f MB per hour, %.1f MB): %.2f to %.2f MB, within %.2f MB; all resident %.1f to %.1f MB",
                      memory.mbPerHour, memory.growthMb, (hours.back() - hours.front()) * 60, MemoryGrowthLimitMbPerHour,
                      MemoryGrowthLimitMb, own.front(), own.back(), memory.highMb - memory.lowMb,
                      samples[WarmUpSamples].rssMb, samples.back().rssMb);
        say(memory.finding, text);
        const long fdGrowth = samples.back().descriptors - samples[WarmUpSamples].descriptors;
        std::snprintf(text, sizeof text, "descriptors %ld to %ld (last minus first after the warm-up: %+ld)", fdMin,
                      fdMax, fdGrowth);
        say(fdGrowth > DescriptorGrowthLimit, text);
        std::snprintf(text, sizeof text, "threads %ld to %ld", threadMin, threadMax);
        say(threadMax != threadMin, text);
        const Sample& first = samples[WarmUpSamples];
        const Sample& last = samples.back();
        if (first.tooLate >= 0 && last.tooLate >= 0) {
            std::snprintf(text, sizeof text, "interrupts too late: %ld at the first sample after the warm-up, %ld at the last",
                          first.tooLate, last.tooLate);
            std::printf("  [--] %s\n", text);
        }
        std::snprintf(text, sizeof text, "processor %.1f %% of a core at the first sample after the warm-up, %.1f %% at the last",
                      first.cpuPercent, last.cpuPercent);
        std::printf("  [--] %s\n", text);
    }
    {
        // The remote-access server listens on one socket for its whole life.
        bool same = !samples.empty() && samples.front().listener != 0;
        for (const Sample& s : samples)
            same = same && s.listener == samples.front().listener;
        say(!same, same ? "the remote-access server listened on one socket all along (inode " +
                              std::to_string(samples.front().listener) + ")"
                        : std::string("the remote-access server's listening socket was missing or made again"));
    }
    const Sample end = samples.empty() ? Sample{} : samples.back();
    // A figure of the logs that could not be read at the end is no clean
    // one: "?", with the reason, and it counts as a finding.
    const std::string unread = end.logsWhy.empty() ? std::string("? (the run's logs were not read)")
                                                   : "? (" + end.logsWhy + ")";
    auto logFigure = [&](long value, const char* unit) {
        return value < 0 ? unread : std::to_string(value) + unit;
    };
    say(end.alarms != 0, "supervisor alarms in the logs: " + logFigure(end.alarms, ""));
    say(end.held != 0, "the remote-access server not served 2 s or more: " + logFigure(end.held, " times"));
    say(end.thumbnailErrors != 0, "thumbnail write errors: " + logFigure(end.thumbnailErrors, ""));
    say(failures > 0, "failed requests and connections: " + std::to_string(failures));
    say(end.saves <= 0, "saves completed: " + logFigure(end.saves, ""));
    if (!slowest.empty()) {
        char text[96];
        std::snprintf(text, sizeof text, "slowest answer %.2f ms (limit %u ms)", slowest.front().ms, AnswerLimitMs);
        std::printf("  [--] %s\n", text);
    }
    bool rewritten = false;
    if (!answers.KeepFile(rewritten))
        std::printf("morb-soak: the answers file %s was removed during the run and cannot be written again\n",
                    answers.Path().c_str());
    else if (rewritten)
        std::printf("morb-soak: the answers file %s was removed during the run: written again whole\n",
                    answers.Path().c_str());
    std::printf("%s\n", findings == 0 ? "nothing to report" : "see the [!] lines");
    return findings == 0 ? 0 : 1;
}
