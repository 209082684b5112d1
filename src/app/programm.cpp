#include "app/programm.h"

#include "app/tarvikanwendung.h"

namespace tarvik {

int ProgrammStarten(int argc, char** argv) {
    TarvikAnwendung app(argc, argv);
    return 0;
}

} // namespace tarvik
