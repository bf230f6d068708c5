// scanlink.exe: the DICOM interface that external_if starts (tools/scanlink.h tells its command line and files).
#include <iostream>

#include "scanlink.h"

int main(int argc, char** argv) { return kz::scanlink::run(argc, argv, std::cout); }
