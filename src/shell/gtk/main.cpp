/*
 * Entry point: hands the arguments to start_program and returns its result as the exit status.
 */
#include "shell/gtk/program.h"

int main(int argc, char** argv) {
  return lumara::gtk::start_program(argc, argv);
}
