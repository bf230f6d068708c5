// studio: the interactive pre- and post-processor on the object manager.
#include "studio.h"

int main(int argc, char** argv) { return kz::studio::run(argc, argv); }
