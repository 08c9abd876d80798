#pragma once
// The 3D side of the framework renderer's matrices: every change of the
// object matrix made through these functions also sets the standard transform
// uniforms of every shader program, so that 3D programs and the framework's
// "uObjectToProjection" stay in step.

#include "grellwick/math/gw_matrix.h"

namespace Kelvane::Graphics {

// The renderer's object matrix becomes objectToWorld; every program gets
// "uObjectToView", "uViewToProjection", "uWorldToView" and "uObjectToWorld".
void SetStandardTransformUniforms(const Grellwick::Math::Matrix4& objectToWorld);

// Saves the object matrix; the pop restores it together with the uniforms.
void PushRendererState();
void PopRendererState();
// Applies the matrix first to a vertex, before the current object matrix.
void MultiplyObjectMatrix(const Grellwick::Math::Matrix4& matrix);

void SetProjectionMatrix(const Grellwick::Math::Matrix4& matrix);
void SetViewMatrix(const Grellwick::Math::Matrix4& matrix);
const Grellwick::Math::Matrix4& GetObjectMatrix();
const Grellwick::Math::Matrix4& GetProjectionMatrix();
const Grellwick::Math::Matrix4& GetViewMatrix();

} // namespace Kelvane::Graphics
