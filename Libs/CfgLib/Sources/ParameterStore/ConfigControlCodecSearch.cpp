// Recorder codec channel search.

#include "ParameterStore/ConfigControl.h"
#include "ParameterStore/NotBuiltYet.h"

using Qrv::Tavrolix::Configuration::Detail::NotBuiltYet;

bool CConfigControl::SearchCodecCnlBmpForRec(unsigned int, SEARCH_CODEC_CHNL_PARAMS&, const unsigned int*, unsigned int*, unsigned char) const
{
    NotBuiltYet("SearchCodecCnlBmpForRec");
}
