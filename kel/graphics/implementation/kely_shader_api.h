#pragma once
// The two built-in preludes that engine and material shaders include as
// "kel_shader_api.vert" and "kel_shader_api.frag": the standard uniforms
// (transforms, sun light, shadows, material) and the shading functions.
// Vectors are row vectors multiplied on the left of the row-major matrices,
// which reach the shaders transposed.

#include <string>

namespace Kelvane::kelImplementation {

std::string VertexShaderPrelude();
std::string FragmentShaderPrelude();
// The shadow-coordinate part of the vertex prelude (uSunCameraView, the
// cascade projections, the normal offset and PrepareShadowCoordinates), for a
// fragment stage that computes shadow coordinates itself; it expects
// uSunLightDirection to be declared already.
std::string ShadowCoordinatesFunctions();

} // namespace Kelvane::kelImplementation
