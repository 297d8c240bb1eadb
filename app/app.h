// The application shell: the main window, its menu, and the commands behind them.
#ifndef TARNBY_APP_H
#define TARNBY_APP_H

#include <FL/Fl_Button.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Menu_Bar.H>

extern Fl_Double_Window *mainWindow;
extern Fl_Group *tileSelectionGroup;
extern Fl_Menu_Bar *menuBar;
extern Fl_Counter *widthCounter;
extern Fl_Counter *heightCounter;
extern Fl_Button *commentsButton;

// Builds the main window and every widget in it, in creation order; not yet shown.
Fl_Double_Window *make_main_window();

#endif
