// jobclient's usage and description for "--help".
#pragma once

#include "cmdline/cmdline.h"

extern const kz::pf::ProgramHelp kJobclientHelp;
