// The yardstick of the terminal figures in docs/PERFORMANCE.md: a bare
// ncurses program, linked as the installer links it, that draws one box
// over the whole screen and waits for a key.
#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <clocale>

int main() {
  setlocale(LC_CTYPE, "");
  initscr();
  cbreak();
  noecho();
  keypad(stdscr, TRUE);
  curs_set(0);
  box(stdscr, 0, 0);
  mvaddstr(0, 2, " Bare box ");
  refresh();
  getch();
  endwin();
  return 0;
}
