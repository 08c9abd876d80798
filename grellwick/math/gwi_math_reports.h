#pragma once
// The reports shared by the math functions that write their result through a
// reference: the result may not be one of the function's own inputs.

#include "grellwick/core/gw_error.h"

namespace Grellwick::Math::gwImplementation {

inline void ReportResultAliasesOperands(const char* file, int line)
{
    Core::Error::TriggerError(file, line,
                              "gwExternalError: Invalid parameter; expected result to be different than leftSide and rightSide");
}

inline void ReportResultAliasesInput(const char* file, int line)
{
    Core::Error::TriggerError(file, line, "gwExternalError: Invalid parameter, expected result to be different than input.");
}

} // namespace Grellwick::Math::gwImplementation
