#pragma once
// The server configuration object: one configuration line as the rest of the
// server uses it, a parameter controller with the operations that concern the
// server as a whole. The board runtime reads the configuration in force
// through GL_pConfig_O, which the control application creates and installs;
// it is null until then, and readers test it before every read.

#include "ParameterStore/ConfigControl.h"

class CConfig : public CConfigControl
{
public:
    using CConfigControl::CConfigControl;
};

// The configuration in force (null until the application installs one). No
// operation of the configuration library writes it.
extern CConfig* GL_pConfig_O;
