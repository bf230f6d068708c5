// The answer of a registered name whose function is not part of this build yet.
#pragma once

namespace kz::studio {

// Reports " <module> : Error!! not available" on the kit's error channel for a registered name whose function
// is not part of this build, and returns 0.
int report_not_available(const char* registered_name);

}  // namespace kz::studio
