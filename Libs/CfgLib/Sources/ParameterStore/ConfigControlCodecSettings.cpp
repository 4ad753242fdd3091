// Codec choices, video bit rates and monitoring formats.

#include "ParameterStore/ConfigControl.h"
#include "ParameterStore/NotBuiltYet.h"

using Qrv::Tavrolix::Configuration::Detail::NotBuiltYet;

unsigned int CConfigControl::GetBoundedVideoBitRate(unsigned int, unsigned int) const
{
    NotBuiltYet("GetBoundedVideoBitRate");
}

void CConfigControl::SetVideoBitRate(unsigned int)
{
    NotBuiltYet("SetVideoBitRate");
}

void CConfigControl::SetCodec(unsigned int, unsigned int, bool)
{
    NotBuiltYet("SetCodec");
}

void CConfigControl::RefreshCodec(bool)
{
    NotBuiltYet("RefreshCodec");
}

void CConfigControl::GetJ4ValidValues(bool&, bool&, bool&) const
{
    NotBuiltYet("GetJ4ValidValues");
}

unsigned int CConfigControl::GetJ4HighestValidValue() const
{
    NotBuiltYet("GetJ4HighestValidValue");
}

void CConfigControl::GetJ3PlayerCharOUTValidValues(bool&, bool&) const
{
    NotBuiltYet("GetJ3PlayerCharOUTValidValues");
}

void CConfigControl::GetJ3RecorderCharOUTValidValues(bool&, bool&) const
{
    NotBuiltYet("GetJ3RecorderCharOUTValidValues");
}

unsigned int CConfigControl::GetJ3PlayerFormatValidValue() const
{
    NotBuiltYet("GetJ3PlayerFormatValidValue");
}

unsigned int CConfigControl::GetJ3RecorderFormatValidValue() const
{
    NotBuiltYet("GetJ3RecorderFormatValidValue");
}

void CConfigControl::SetJ3J4()
{
    NotBuiltYet("SetJ3J4");
}
