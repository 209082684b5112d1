#pragma once
// Program entry: single-instance guard, application object, main window, event loop.
namespace tarvik {
int ProgrammStarten(int argc, char** argv);
}
