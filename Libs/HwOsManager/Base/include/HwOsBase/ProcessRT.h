/*
 * What the real-time thread publishes to the modules below it: which of the
 * field's two interrupts it is working on, and its progress marker through
 * the steps of that work. The real-time thread's class grows around these.
 */
#ifndef HWOSBASE_PROCESSRT_H
#define HWOSBASE_PROCESSRT_H

#include <cstdint>

class CProcessRT
{
public:
  /* 0 while on the blanking interrupt, 1 on the send-command interrupt. */
  static int S_NumIntr_i;
};

/* Progress marker of the real-time work: the supervisor's FillItLine sets it
   to step + 5,000; the real-time thread checks and clears it after each
   interrupt's work (1 is the value it sets on taking the global lock). */
extern uint32_t GL_InterruptExclusionCounter_U32;

#endif
