#pragma once
// Every microcode API record, by family.
#include "UcodeApiAudioSdtiRecords.h"
#include "UcodeApiChannelRecords.h"
#include "UcodeApiCodecRecords.h"
#include "UcodeApiSharedRamRecords.h"
#include "UcodeApiStorageRecords.h"
#include "UcodeApiSystemRecords.h"
