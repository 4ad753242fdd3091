// appcore with boards that throw a std::runtime_error where the test asks,
// the host's run otherwise as appcore's main runs it:
//   --throw=step          from a late step of the start (the hub's, as it
//                         asks the boards whether the thumbnails have pictures)
//   --throw=pass:FILE     from the first background pass once FILE exists
//   --throw=thread:FILE   from the simulated board's genlock thread, at the
//                         first field once FILE exists (its microcode keeps
//                         answering, so the quit's microcode shutdown goes on)
// Every other argument is appcore's.
#include <BoardSide.h>
#include <DeviceOps.h>
#include <HostMain.h>
#include <Sim/Board.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

class ThrowingBoards final : public BoardSide {
public:
    ThrowingBoards(BoardSide& boards, std::string where, std::string file)
        : m_boards(boards), m_where(std::move(where)), m_file(std::move(file))
    {
        if (m_where != "thread") {
            return;
        }
        // The simulated run's board is the device operations' seam.
        auto* board = dynamic_cast<Sim::Board*>(&Qrv::Device::DeviceOps());
        if (board == nullptr) {
            throw std::runtime_error("no simulated board to fault");
        }
        board->AddFieldHook([file = m_file](Sim::Board&) {
            if (Exists(file)) {
                throw std::runtime_error("a test's fault in the genlock");
            }
        });
    }

    std::string RunName() const override { return m_boards.RunName(); }
    bool ThumbnailsDisabled() const override
    {
        if (m_where == "step") {
            throw std::runtime_error("a test's fault in a late step");
        }
        return m_boards.ThumbnailsDisabled();
    }
    std::shared_ptr<ComramProxy> MicrocodeLog() const override { return m_boards.MicrocodeLog(); }
    void BackgroundPass() override
    {
        m_boards.BackgroundPass();
        if (m_where == "pass" && Exists(m_file)) {
            throw std::runtime_error("a test's fault in the background pass");
        }
    }

private:
    BoardSide& m_boards;
    const std::string m_where;
    const std::string m_file;
};

} // namespace

int main(int argc, char** argv)
{
    std::string where;
    std::string file;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        const char* option = "--throw=";
        if (i > 0 && std::strncmp(argv[i], option, std::strlen(option)) == 0) {
            where = argv[i] + std::strlen(option);
            const std::size_t colon = where.find(':');
            if (colon != std::string::npos) {
                file = where.substr(colon + 1);
                where.resize(colon);
            }
        } else {
            args.push_back(argv[i]);
        }
    }
    if (where != "step" && where != "pass" && where != "thread") {
        std::fprintf(stderr, "usage: appcore-faulting --throw=step|pass:FILE|thread:FILE [appcore's options]\n");
        return 2;
    }
    args.push_back(nullptr);
    return HostMain(static_cast<int>(args.size()) - 1, args.data(), [&](BoardSide& boards) {
        return std::make_unique<ThrowingBoards>(boards, where, file);
    });
}
