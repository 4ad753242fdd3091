#pragma once
// Console functions in the style of the classic DOS library, over the
// process's text screen. They take (column, row).
int gotoxy(int x, int y);
int wherex();
int wherey();
int textattr(int attribute);
int textattr(int background, int foreground);
int textfore(int colour);
void textcolor(int colour);
int textback(int colour);
void textbackground(int colour);
int _setcursortype(int type);
int kbhit();
int _getch();
void clrscr();
void clreol();
// At most 4,095 characters are written; returns the length of the full text.
int cprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
