#pragma once
// What the boards of a run give the host's steps beyond their drivers. The
// real boards give nothing more (this class as it is); the simulated run
// gives its microcode's log pipe, says whether the thumbnails have pictures,
// and passes the board's kernel lines to the run's log.
#include <memory>
#include <string>

class ComramProxy;

class BoardSide {
public:
    virtual ~BoardSide() = default;

    // What the run is, as the console's first help row names it.
    virtual std::string RunName() const { return "Server"; }
    // True when the hub must never start the thumbnails.
    virtual bool ThumbnailsDisabled() const { return false; }
    // The shared RAM whose log pipe the run's log reads (null: none).
    virtual std::shared_ptr<ComramProxy> MicrocodeLog() const { return nullptr; }
    // Once in each background pass of the host.
    virtual void BackgroundPass() {}
};
