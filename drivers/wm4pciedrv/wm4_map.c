/*
 * PCIe I/O board driver: the memory windows of the BAR that the base node
 * and the shared-RAM node map (see wm4_logic.h).
 */
#include "wm4_private.h"

/* ---- memory windows ---- */

/* Maps a window of the BAR; WithSpecial allows the windows selected by bit 31 of the offset. */
static int Wm4_Map(Wm4Board *pBoard, struct vm_area_struct *pVma, int WithSpecial)
{
  u64 Offset = (u64)pVma->vm_pgoff << PAGE_SHIFT;
  u64 Size = (u64)(pVma->vm_end - pVma->vm_start);
  u64 BarLen = 0;
  u64 Phys = 0;
  u64 Start;
  u64 Window;
  int i;

  if (!pBoard || pBoard->Magic_U32 != WM4_MAGIC) {
    printk(KERN_ERR PFX "Cannot retrieve Device Context\n");
    return -EINVAL;
  }
  if (!pBoard->pRegs) {
    printk(KERN_ERR PFX "Bar0 not Mapped\n");
    return -EINVAL;
  }
  for (i = 0; i < WM4_NB_BAR; i++)
    if (pBoard->Bar_X[i].pVirt) {
      BarLen = pBoard->Bar_X[i].Length_U64;
      Phys = pBoard->Bar_X[i].Phys_U64;
      break;
    }
  if (WithSpecial && (Offset & WM4_SPECIAL_WINDOW)) {
    u64 Low = Offset & ~(u64)WM4_SPECIAL_WINDOW;
    if (Low == 0) {
      Start = 0;
      Window = WM4_FIRST_WINDOW_SIZE;
    } else if (Low >= 0x19000 && Low <= 0x1F000 && (Low & 0xFFF) == 0) {
      Start = Low;
      Window = PAGE_SIZE;
    } else {
      printk(KERN_ERR PFX "Bad Offset supplied\n");
      return -EINVAL;
    }
    /* The windows lie in the board's registers; never beyond the BAR. */
    if (Start + Window > BarLen) {
      printk(KERN_ERR PFX "Bad Offset supplied\n");
      return -EINVAL;
    }
  } else {
    if (Offset >= BarLen) {
      printk(KERN_ERR PFX "Bad Offset supplied\n");
      return -EINVAL;
    }
    Start = Offset;
    Window = BarLen - Offset;
  }
  if (Size > Window) {
    printk(KERN_ERR PFX "Cannot map so much !!!\n");
    return -EINVAL;
  }
  WZD_VM_FLAGS_SET(pVma, VM_IO | VM_DONTEXPAND | VM_DONTDUMP);
  pVma->vm_page_prot = pgprot_noncached(pVma->vm_page_prot);
  return remap_pfn_range(pVma, pVma->vm_start, (unsigned long)((Phys + Start) >> PAGE_SHIFT), (unsigned long)Size,
                         pVma->vm_page_prot);
}

/* A mapping made before a removal stays in the caller's address space; no
 * new one is made once the board is gone. */
static int Wm4_MapEntered(Wm4Board *pBoard, struct vm_area_struct *pVma, int WithSpecial)
{
  int Sts;
  if (!pBoard)
    return Wm4_Map(NULL, pVma, WithSpecial);
  Sts = Wm4_Enter(pBoard);
  if (Sts)
    return Sts;
  Sts = Wm4_Map(pBoard, pVma, WithSpecial);
  Wm4_Leave(pBoard);
  return Sts;
}

int WM4BasePCIE_mmap(struct file *pFile, struct vm_area_struct *pVma)
{
  return Wm4_MapEntered((Wm4Board *)pFile->private_data, pVma, 1);
}

int WM4Comram_mmap(struct file *pFile, struct vm_area_struct *pVma)
{
  Wm4ComramContext *pRam = (Wm4ComramContext *)pFile->private_data;
  return Wm4_MapEntered(pRam ? pRam->pBoard : NULL, pVma, 0);
}
