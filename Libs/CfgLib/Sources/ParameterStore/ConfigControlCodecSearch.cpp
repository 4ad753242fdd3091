// Recorder codec channel search, as the store answers it.

#include "ParameterStore/ChannelsAssignmentHelpers.h"
#include "ParameterStore/ConfigControl.h"

namespace Assignment = Qrv::Tavrolix::Channels::Assignment;
using Qrv::Tavrolix::Channels::SearchCodecChnlParams;

namespace {

// The two records have the same nine fields.
template <class From, class To>
void CopySearchFields(const From& from, To& to)
{
    // Fields are matched by name, so the two records may order them differently. A field added to
    // both records must be added here too, or it is lost on the way into the search and on the way
    // back.
    to.recorderCount = from.recorderCount;
    to.spyvRecorderCount = from.spyvRecorderCount;
    to.factorOn3G = from.factorOn3G;
    to.channelsPerStream = from.channelsPerStream;
    to.wrapAround = from.wrapAround;
    to.pairedChannels = from.pairedChannels;
    to.firstRecorder = from.firstRecorder;
    to.lowestChannel = from.lowestChannel;
    to.highestChannel = from.highestChannel;
}

} // namespace

void CConfigControl::ConvertSearchCodecChnlParams(const SEARCH_CODEC_CHNL_PARAMS& from, SearchCodecChnlParams& to)
{
    CopySearchFields(from, to);
}

void CConfigControl::ConvertSearchCodecChnlParams(const SearchCodecChnlParams& from, SEARCH_CODEC_CHNL_PARAMS& to)
{
    CopySearchFields(from, to);
}

bool CConfigControl::SearchCodecCnlBmpForRec(unsigned int recorder, SEARCH_CODEC_CHNL_PARAMS& params,
                                             const unsigned int* streamCounts, unsigned int* bitmaps,
                                             unsigned char* factorOut) const
{
    // The search works on its own record type, so the caller's parameters are copied in, handed
    // over and copied back. The stream counts, the bitmaps and the factor pointer go straight
    // through to the search, which works directly on the caller's memory.
    SearchCodecChnlParams walk;
    ConvertSearchCodecChnlParams(params, walk);
    bool const found =
        Assignment::SearchCodecCnlBmpForRec(recorder, walk, streamCounts, bitmaps, factorOut, CreateChannelsConfiguration());
    // Runs whether or not a channel was found, so the caller's params carry whatever the search
    // left in them even when the result is false.
    ConvertSearchCodecChnlParams(walk, params);
    return found;
}

namespace Qrv::Tavrolix::Configuration::Helpers {

CodecInput ChannelsAssignment::ConvertPhysicalInputToInput(const Qrv::Tavrolix::Channels::PhysicalInput& input)
{
    // The values are passed by position, module first and input second. Swapping them would still
    // compile when both are integers, yet name a different connector.
    return CodecInput{input.GetModule(), input.GetInput()};
}

CodecOutput ChannelsAssignment::ConvertPhysicalOutputToOutput(const Qrv::Tavrolix::Channels::PhysicalOutput& output)
{
    return CodecOutput{output.GetModule(), output.GetOutput()};
}

// Like the other lookups below, this builds a new snapshot from the control and puts the question
// to the Assignment function of the same name. Nothing is kept between calls, so a changed
// parameter shows in the next answer, and a loop over many recorders repeats the whole parameter
// read each time.
int ChannelsAssignment::GetModuleOfRecorder(const CConfigControl& control, unsigned int recorder)
{
    return Assignment::GetModuleOfRecorder(control.CreateChannelsConfiguration(), recorder);
}

int ChannelsAssignment::GetModuleOfPlayer(const CConfigControl& control, unsigned int player)
{
    return Assignment::GetModuleOfPlayer(control.CreateChannelsConfiguration(), player);
}

CodecInput ChannelsAssignment::GetVideoCodecRecorder(const CConfigControl& control, unsigned int recorder)
{
    return ConvertPhysicalInputToInput(Assignment::GetVideoCodecRecorder(control.CreateChannelsConfiguration(), recorder));
}

// Ancillary data shares the codec input of the recorder's video, so any change to the video
// assignment moves the ancillary assignment with it.
CodecInput ChannelsAssignment::GetAncillaryCodecRecorder(const CConfigControl& control, unsigned int recorder)
{
    return GetVideoCodecRecorder(control, recorder);
}

CodecInput ChannelsAssignment::GetAudioCodecRecorder(const CConfigControl& control, unsigned int recorder,
                                                     unsigned int audio)
{
    // The audio index is handed on unchecked, as are the recorder, stream and quarter numbers in
    // the neighbouring lookups; whatever limits apply are those of the Assignment functions.
    return ConvertPhysicalInputToInput(
        Assignment::GetAudioCodecRecorder(control.CreateChannelsConfiguration(), recorder, audio));
}

CodecInput ChannelsAssignment::GetVideoCodecSPYVRecorder(const CConfigControl& control, unsigned int recorder,
                                                         unsigned int stream)
{
    return ConvertPhysicalInputToInput(
        Assignment::GetVideoCodecSPYVRecorder(control.CreateChannelsConfiguration(), recorder, stream));
}

CodecInput ChannelsAssignment::GetVideoCodecQuadRecorder(const CConfigControl& control, unsigned int recorder,
                                                         unsigned char quarter)
{
    return ConvertPhysicalInputToInput(
        Assignment::GetVideoCodecQuadRecorder(control.CreateChannelsConfiguration(), recorder, quarter));
}

// The stream is signed here but unsigned in GetVideoCodecSPYVRecorder, so a value passed between
// the two changes its signedness.
CodecInput ChannelsAssignment::GetVideoCodecSPYVQuadRecorder(const CConfigControl& control, unsigned int recorder,
                                                             unsigned char quarter, int stream)
{
    return ConvertPhysicalInputToInput(
        Assignment::GetVideoCodecSPYVQuadRecorder(control.CreateChannelsConfiguration(), recorder, quarter, stream));
}

CodecOutput ChannelsAssignment::GetVideoCodecPlayer(const CConfigControl& control, unsigned int player)
{
    // Players go through the output converter, recorders through the input one; the two connector
    // types are kept apart all the way to the caller.
    return ConvertPhysicalOutputToOutput(Assignment::GetVideoCodecPlayer(control.CreateChannelsConfiguration(), player));
}

CodecOutput ChannelsAssignment::GetAudioCodecPlayer(const CConfigControl& control, unsigned int player,
                                                    unsigned int audio)
{
    return ConvertPhysicalOutputToOutput(
        Assignment::GetAudioCodecPlayer(control.CreateChannelsConfiguration(), player, audio));
}

CodecOutput ChannelsAssignment::GetVideoCodecQuadPlayer(const CConfigControl& control, unsigned int player,
                                                        unsigned char quarter)
{
    return ConvertPhysicalOutputToOutput(
        Assignment::GetVideoCodecQuadPlayer(control.CreateChannelsConfiguration(), player, quarter));
}

} // namespace Qrv::Tavrolix::Configuration::Helpers
