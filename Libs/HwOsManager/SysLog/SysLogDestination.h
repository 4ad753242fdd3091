#pragma once
// Abstract consumer of log messages; its implementation is the channel file.
#include "SysLogMessage.h"

class CSysLogDestination {
public:
    virtual ~CSysLogDestination() = default;
    // Returns the text length written (0 for an empty message).
    virtual unsigned WriteMessage(CSysLogMessage* message) = 0;
    virtual bool IsReadyForReceiving() const = 0;
    virtual void Flush() = 0;
};
