// A stand-in that opens one of the toolkit's dialogs and prints its answer, so that the
// harness's dialog helpers are checked against the real dialogs and nothing else.
#include <FL/Fl.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/fl_ask.H>

#include <cstdio>
#include <cstring>

// argv[1] "input": fl_input with the default "old"; anything else: the file chooser.
int main(int argc, char **argv) {
  setvbuf(stdout, nullptr, _IONBF, 0);
  bool input = argc > 1 && strcmp(argv[1], "input") == 0;
  const char *answer = input ? fl_input("Name?", "old") : fl_file_chooser("Pick", "*.txt", 0, 0);
  printf("%s\n", answer ? answer : "(cancelled)");
  return 0;
}
