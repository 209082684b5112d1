/*
 * Passes the arguments to ProgrammStarten, whose result becomes the exit status.
 */
#include "app/programm.h"

int main(int argc, char** argv) {
    return tarvik::ProgrammStarten(argc, argv);
}
