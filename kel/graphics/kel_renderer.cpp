/*
 * Forwards matrix calls to the framework renderer and keeps the 3D transform uniforms of every
 * shader program in step with them. Pushing, setting view or projection, and the getters change no
 * uniforms. A pop or an object-matrix multiply re-sends all four from the renderer's current
 * matrices, so a view or projection change reaches programs only at the next such call.
 */
#include "kel/graphics/kel_renderer.h"

#include "grellwick/graphics/gw_renderer.h"
#include "kel/graphics/kel_shader_manager.h"

namespace Kelvane::Graphics {

namespace Renderer = Grellwick::gwImplementation::Renderer;
using Grellwick::Math::Matrix4;

void SetStandardTransformUniforms(const Matrix4& objectToWorld)
{
    Renderer::SetObjectMatrix(objectToWorld);
    const Matrix4& view = Renderer::GetViewMatrix();
    // Built from the view matrix current at this call, so a later SetViewMatrix leaves
    // uObjectToView stale until this runs again.
    const Matrix4 objectToView = Grellwick::Math::MultiplyMatricesCopy(objectToWorld, view);
    theShaderManager.SetShaderUniform("uObjectToView", objectToView.elements, 16);
    theShaderManager.SetShaderUniform("uViewToProjection", Renderer::GetProjectionMatrix().elements, 16);
    theShaderManager.SetShaderUniform("uWorldToView", view.elements, 16);
    theShaderManager.SetShaderUniform("uObjectToWorld", objectToWorld.elements, 16);
}

void PushRendererState() { Renderer::PushMatrix(); }

void PopRendererState()
{
    Renderer::PopMatrix();
    // PopMatrix restores only the renderer's matrix. Every program still holds the uniforms of the
    // inner state, so they are sent again here.
    SetStandardTransformUniforms(Renderer::GetObjectMatrix());
}

void MultiplyObjectMatrix(const Matrix4& matrix)
{
    Renderer::MultiplyObjectMatrix(matrix);
    SetStandardTransformUniforms(Renderer::GetObjectMatrix());
}

void SetProjectionMatrix(const Matrix4& matrix) { Renderer::SetProjectionMatrix(matrix); }
void SetViewMatrix(const Matrix4& matrix) { Renderer::SetViewMatrix(matrix); }
const Matrix4& GetObjectMatrix() { return Renderer::GetObjectMatrix(); }
const Matrix4& GetProjectionMatrix() { return Renderer::GetProjectionMatrix(); }
const Matrix4& GetViewMatrix() { return Renderer::GetViewMatrix(); }

} // namespace Kelvane::Graphics
