// Embedded audio indexes, codec modes and mixes.

#include "ParameterStore/ConfigControl.h"
#include "ParameterStore/NotBuiltYet.h"

using Qrv::Tavrolix::Configuration::Detail::NotBuiltYet;

unsigned int CConfigControl::GetIdxFirstEmbInputForRecorder(unsigned int) const
{
    NotBuiltYet("GetIdxFirstEmbInputForRecorder");
}

unsigned int CConfigControl::GetIdxFirstEmbOutputForRecorder(unsigned int) const
{
    NotBuiltYet("GetIdxFirstEmbOutputForRecorder");
}

unsigned int CConfigControl::GetIdxFirstEmbOutputForPlayer(unsigned int) const
{
    NotBuiltYet("GetIdxFirstEmbOutputForPlayer");
}

unsigned int CConfigControl::GetAudioMonoCount(ESSENCEID) const
{
    NotBuiltYet("GetAudioMonoCount");
}

int CConfigControl::GetCodecMode(unsigned int, AV_CODEC_MODES_MIX_MODULE_ALLOWED&, unsigned int&, bool&, bool&, bool&) const
{
    NotBuiltYet("GetCodecMode");
}

bool CConfigControl::IsPlayerCodecModePingPong() const
{
    NotBuiltYet("IsPlayerCodecModePingPong");
}

void CConfigControl::CheckMixAllowedByPlayerCodecMode(bool&, bool&) const
{
    NotBuiltYet("CheckMixAllowedByPlayerCodecMode");
}

bool CConfigControl::CheckPlayersCodecSharing(unsigned char, unsigned char, unsigned char) const
{
    NotBuiltYet("CheckPlayersCodecSharing");
}

bool CConfigControl::CheckMixAllowedForPlayer(unsigned char, AV_PLAY_MIX_IMPACTS_ON_PLAYOUT&) const
{
    NotBuiltYet("CheckMixAllowedForPlayer");
}

unsigned int CConfigControl::GetNumberOfActivePlayerChannelsForGv4Module(unsigned int) const
{
    NotBuiltYet("GetNumberOfActivePlayerChannelsForGv4Module");
}
