/*
 * Forwards the bundle-path check unchanged to the engine's own data-folder path check.
 */
#include "ferndex/resource_path_check.h"

#include "grellwick/core/gw_file_system.h"

namespace Ferndex {

std::string FindResourcePathProblem(const std::string& relativePath)
{
    return Grellwick::Core::FindDataPathProblem(relativePath);
}

} // namespace Ferndex
