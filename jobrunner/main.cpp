#include "runpanel.h"

int main(int argc, char** argv) { return jobrunner_main(argc, argv); }
