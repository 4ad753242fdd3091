/*
 * PCIe I/O board driver: the interrupt controller and the handler that
 * dispatches its sources to the serial ports and the genlock (see wm4_logic.h).
 */
#include "wm4_private.h"

#define WM4_IRQ_ROUNDS 16       /* passes of the handler over the pending sources */

void wm4_enable_ints(Wm4Board *pBoard, u16 Mask) { Wr16(pBoard, WM4_REG_INT_PENDING, Mask); }
void wm4_disable_ints(Wm4Board *pBoard, u16 Mask) { Wr16(pBoard, WM4_REG_INT_DISABLE, Mask); }

/* ---- interrupt ---- */

void WM4GlkIrq(Wm4Board *pBoard)
{
  Wm4GlkContext *pGlk = &pBoard->Glk_X;
  unsigned long Flags;
  u8 Status;
  int Wake = 0;

  spin_lock_irqsave(&pGlk->IoAccessLock, Flags);
  Status = Glk_Read(pBoard, 0x14);
  Glk_Write(pBoard, 0x14, Status);
  if (Status & 1) {
    pGlk->LiveInfo_X.NbTotalInterrupt_U32++;
    Wake = 1;
  }
  spin_unlock_irqrestore(&pGlk->IoAccessLock, Flags);
  if (Wake) {
    atomic_set(&pGlk->Event, 1);
    wake_up_interruptible(&pGlk->VcntWaitQueue);
  }
}

irqreturn_t WM4Irq(int Irq, void *pCookie)
{
  Wm4Board *pBoard = (Wm4Board *)pCookie;
  u16 First;
  u16 Pending;
  int Round;

  if (WM4_DEBUG)
    printk(KERN_DEBUG PFX "%s: Seen\n", __func__);
  if (!pBoard || pBoard->Magic_U32 != WM4_MAGIC || atomic_cmpxchg(&pBoard->IsrState, 1, 2) != 1)
    return IRQ_NONE;
  if (WM4_DEBUG)
    printk(KERN_DEBUG PFX "%s: Allowed\n", __func__);
  First = Pending = Rd16(pBoard, WM4_REG_INT_PENDING);
  /* A source that stays pending whatever is acknowledged must not hold the handler. */
  for (Round = 0; Pending && Round < WM4_IRQ_ROUNDS; Round++) {
    Wr16(pBoard, WM4_REG_INT_ACK, Pending);
    if (WM4_DEBUG)
      printk(KERN_DEBUG PFX "%s: Irq Seen %.8X\n", __func__, Pending);
    if (Pending & WM4_INT_UART_MASK)
      WM4UartIsr(pBoard, Pending & WM4_INT_UART_MASK);
    if ((Pending & WM4_INT_GENLOCK) && pBoard->Glk_X.Probed_U8)
      WM4GlkIrq(pBoard);
    atomic_or(Pending, &pBoard->EventWord);
    wake_up_interruptible(&pBoard->aWaitQueues[WM4_NB_WAITQUEUE - 1]);
    Pending = Rd16(pBoard, WM4_REG_INT_PENDING);
  }
  atomic_set(&pBoard->IsrState, 1);
  return First ? IRQ_HANDLED : IRQ_NONE;
}
