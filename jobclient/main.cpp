#include "clientpanel.h"

int main(int argc, char** argv) { return jobclient_main(argc, argv); }
