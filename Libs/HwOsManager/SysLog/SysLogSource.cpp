/*
 * Binds each channel object to this source under its own index.
 */
#include "SysLogSource.h"


CSysLogSource::CSysLogSource()
{
    for (unsigned i = 0; i < mChannels.size(); ++i) {
        mChannels[i].Bind(this, i);
    }
}
