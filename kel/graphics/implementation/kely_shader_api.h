#pragma once
// The two built-in preludes that engine and material shaders include as
// "kel_shader_api.vert" and "kel_shader_api.frag": the standard uniforms
// (transforms, sun light, shadows, material) and the shading functions.
// Vectors are row vectors multiplied on the left of the row-major matrices,
// which reach the shaders transposed.

namespace Kelvane::kelImplementation {

const char* VertexShaderPrelude();
const char* FragmentShaderPrelude();

} // namespace Kelvane::kelImplementation
