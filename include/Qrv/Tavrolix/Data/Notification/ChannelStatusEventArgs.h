/*
 * Tells listeners which channel changed, what kind of change it was and the state that goes with
 * it. The channel identifier sits in a shared base class, so a handler can sort events by channel
 * before it looks at the recorder or player part.
 */
#pragma once
// Arguments of the events about a change of a recorder's or a player's state.
#include <Qrv/Tavrolix/Data/Channels/ChannelState.h>
#include <Qrv/Tavrolix/Data/Notification/EventArgs.h>

namespace Qrv::Tavrolix::Notification {

// Adds no data; it gives handlers one type that covers the status events below.
class StatusEventArgs : public EventArgs {};

class ChannelStatusEventArgs : public StatusEventArgs {
public:
    explicit ChannelStatusEventArgs(const Data::Channels::Guid& channel_) : channel(channel_) {}

    Data::Channels::Guid channel;
};

class RecorderStateChangedEventArgs : public ChannelStatusEventArgs {
public:
    using RecorderState = Data::Channels::RecorderState;

    RecorderStateChangedEventArgs(const Data::Channels::Guid& channel, RecorderState::StatusChange change,
                                  const RecorderState& state);
    RecorderStateChangedEventArgs(const RecorderStateChangedEventArgs& other);
    // Not noexcept, so a std::vector of these events copies them when it grows.
    RecorderStateChangedEventArgs(RecorderStateChangedEventArgs&& other);
    ~RecorderStateChangedEventArgs() override;

    // Says what changed, while state is a value of its own, not a reference to the caller's
    // object.
    RecorderState::StatusChange change;
    RecorderState state;
};

class PlayerStateChangedEventArgs : public ChannelStatusEventArgs {
public:
    using PlayerState = Data::Channels::PlayerState;

    PlayerStateChangedEventArgs(const Data::Channels::Guid& channel, PlayerState::StatusChange change,
                                const PlayerState& state);
    PlayerStateChangedEventArgs(const PlayerStateChangedEventArgs& other);
    PlayerStateChangedEventArgs(PlayerStateChangedEventArgs&& other);
    ~PlayerStateChangedEventArgs() override;

    PlayerState::StatusChange change;
    PlayerState state;
};

} // namespace Qrv::Tavrolix::Notification
