// A stand-in that opens one of the toolkit's dialogs and prints its answer, so that the
// harness's dialog helpers are checked against the real dialogs and nothing else, and
// tests have the toolkit's own picture of an alert to compare the editor's with.
#include <FL/Fl.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/fl_ask.H>

#include <cstdio>
#include <cstring>

// argv[1] "input": fl_input with the default "old"; "alert": fl_alert showing argv[2];
// anything else: the file chooser.
int main(int argc, char **argv) {
  setvbuf(stdout, nullptr, _IONBF, 0);
  if (argc > 2 && strcmp(argv[1], "alert") == 0) {
    // The colours a window shown with the standard options gets, as the editor's is.
    Fl::get_system_colors();
    fl_alert("%s", argv[2]);
    printf("(closed)\n");
    return 0;
  }
  bool input = argc > 1 && strcmp(argv[1], "input") == 0;
  const char *answer = input ? fl_input("Name?", "old") : fl_file_chooser("Pick", "*.txt", 0, 0);
  printf("%s\n", answer ? answer : "(cancelled)");
  return 0;
}
