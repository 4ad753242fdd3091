/*
 * Puts up a one-line placeholder for pages 240 to 255 and answers 0, drawing nothing, for a page
 * outside them.
 */
#include "BrzPgGbe.h"

#include <Conio.h>

int BrzPgGbe::ShowDbgPg(unsigned page, void*, BRZXGBECOMRAM*, int redraw)
{
    if (page < 240 || page > 255)
        return 0;
    if (redraw) {
        textattr(15);
        clrscr();
    }
    textattr(7);
    gotoxy(1, 13);
    cprintf("Gigabit page %u: not built yet", page);
    return 1;
}

int BrzPgGbe::Key(unsigned page, unsigned) { return page >= 240 && page <= 255 ? 1 : 0; }
