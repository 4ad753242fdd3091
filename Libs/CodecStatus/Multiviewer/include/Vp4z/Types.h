#pragma once
// Every value type of the multiviewer protocol.
#include <Vp4z/Color.h>
#include <Vp4z/Geometry.h>
#include <Vp4z/IpStreams.h>
#include <Vp4z/IpV4.h>
#include <Vp4z/Links.h>
#include <Vp4z/Records.h>
#include <Vp4z/Status.h>
