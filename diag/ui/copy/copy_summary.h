// What a finished copy tells its user: where and why a failing target
// stopped it and what it never reached, the blocks it lost, and the entries
// it could not copy; each count in its singular form where it is one.
#pragma once

#include "diag/ui/copy/copy_questions.h"

namespace kel::diag {

// Nothing when all went well.
void ShowCopyOutcome(const CopyOutcome& outcome);

}  // namespace kel::diag
