#pragma once
// Assertion hook of the board runtime: a failed check is reported to an
// installed handler and never stops the program.
#include <cstdint>

extern "C" {
typedef void (*ASSERTION_FAILED_HANDLER)(std::uintptr_t context, const char* file, int line);

void AssertionFailed(const char* file, int line);
void AssertionFailedHandlerSet(ASSERTION_FAILED_HANDLER handler, std::uintptr_t context);
void AssertionEnable(int enable);
int AssertionEnabled(void);
void AssertionCounterUpdate(void);
unsigned int AssertionCounterGetAndClear(void);
void AssertionACKSet(int ack);
void AssertionACKWait(void);
}
