// The installation's kit environment file, read by a program at its start-up (the platform layer's, under the
// kit's names).
#pragma once

#include "cmdline/installation_env.h"

namespace kz::kit {

using kz::pf::avsenv_beside;
using kz::pf::avsenv_path;
using kz::pf::read_avsenv;

}  // namespace kz::kit
