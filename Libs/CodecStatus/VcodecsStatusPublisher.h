#pragma once
// Writes the codec modules' values into the server's monitoring tree: each
// value goes, as finished text, under a key built from the module, input,
// port and stream numbers into the local data of the process-wide monitoring
// editor; CommitUpdates sends the data to the configuration service and
// backs off for ten calls after the service could not be reached.
//
// Every use of the editor holds ServerMonitoring::EditorMutex(): the
// background task, the feed monitoring and the debug screens share it.
#include <string>

class CVcodecsStatusPublisher {
public:
    CVcodecsStatusPublisher() = default;
    ~CVcodecsStatusPublisher() = default;

    // SDI/Module/m/input/i/...
    void PublishSDIInputCRCErrors(unsigned int module, unsigned int input, const std::string& value);
    void PublishSDIInputPVidErrors(unsigned int module, unsigned int input, const std::string& value);

    // IP/Module/m/C or D/... (port 0 is C, any other port D)
    void PublishSFPPortCRCErrors(unsigned int module, unsigned int port, const std::string& value);
    void PublishSFPPortPacketOkCounter(unsigned int module, unsigned int port, const std::string& value);
    void PublishSFPPortOverflowErrors(unsigned int module, unsigned int port, const std::string& value);
    void PublishSFPPortPauseFrameCounter(unsigned int module, unsigned int port, const std::string& value);
    void PublishSFPPortHpsRxOverflowErrors(unsigned int module, unsigned int port, const std::string& value);
    void PublishSFPPortRxBandwidth(unsigned int module, unsigned int port, const std::string& value);
    void PublishSFPPortTxBandwidth(unsigned int module, unsigned int port, const std::string& value);
    void PublishSFPPortMacAddress(unsigned int module, unsigned int port, const std::string& value);
    void PublishSFPPortDHCPLeaseChange(unsigned int module, unsigned int port, const std::string& value);
    void PublishSFPPortDHCPIPAddress(unsigned int module, unsigned int port, const std::string& value);
    void PublishSFPPortDHCPSubnetMask(unsigned int module, unsigned int port, const std::string& value);
    void PublishSFPPortDHCPDefaultGateway(unsigned int module, unsigned int port, const std::string& value);

    // IP/Module/m/input/i/video/...
    void PublishVideoIPReceiverManagementLogicRunCount(unsigned int module, unsigned int receiver, const std::string& value);
    void PublishVideoIPReceiverManagementLogicStatus(unsigned int module, unsigned int receiver, const std::string& value);
    void PublishVideoIPReceiverState(unsigned int module, unsigned int receiver, const std::string& value);
    void PublishVideoIPReceiverMeanDelay(unsigned int module, unsigned int receiver, const std::string& value);
    void PublishVideoIPReceiverInputStreamsValidMask(unsigned int module, unsigned int receiver, const std::string& value);
    void PublishVideoIPReceiverInputStreamsDeltaUs(unsigned int module, unsigned int receiver, const std::string& value);

    // IP/Module/m/input/i/audio/...
    void PublishAudioIPReceiverManagementLogicRunCount(unsigned int module, unsigned int receiver, const std::string& value);
    void PublishAudioIPReceiverManagementLogicStatus(unsigned int module, unsigned int receiver, const std::string& value);
    void PublishAudioIPReceiverState(unsigned int module, unsigned int receiver, const std::string& value);
    void PublishAudioIPReceiverMeanDelay(unsigned int module, unsigned int receiver, const std::string& value);
    void PublishAudioIPReceiverInputStreamsValidMask(unsigned int module, unsigned int receiver, const std::string& value);
    void PublishAudioIPReceiverInputStreamsDeltaSamples(unsigned int module, unsigned int receiver,
                                                        const std::string& value);

    // IP/Module/m/input/i/ancillary/...
    void PublishMetadatasIPReceiverManagementLogicRunCount(unsigned int module, unsigned int receiver,
                                                           const std::string& value);
    void PublishMetadatasIPReceiverManagementLogicStatus(unsigned int module, unsigned int receiver,
                                                         const std::string& value);
    void PublishMetadatasIPReceiverState(unsigned int module, unsigned int receiver, const std::string& value);
    void PublishMetadatasIPReceiverInputStreamsValidMask(unsigned int module, unsigned int receiver, unsigned int stream,
                                                         const std::string& value);
    void PublishMetadatasIPReceiverInputStreamsDeltaUs(unsigned int module, unsigned int receiver, unsigned int stream,
                                                       const std::string& value);

    // IP/Module/m/PTP/...
    void PublishPTPGMClockID(unsigned int module, const std::string& value);
    void PublishPTPClockValue(unsigned int module, const std::string& value);
    void PublishPTPStatus(unsigned int module, const std::string& value);
    void PublishPTPLocked(unsigned int module, const std::string& value);

    // Sends the local data when it changed (see the file comment).
    void CommitUpdates();

    // Puts the process-wide commit state back as the process starts with it
    // (no break-down, no delay, the editor to be asked for); tests only.
    static void ResetCommitStateForTests();

private:
    static void Set(const std::string& key, const std::string& value);
};
