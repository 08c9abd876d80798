#pragma once
// Billboards: camera-facing textured quads at world positions, drawn over the
// finished 3D scene without depth testing. A billboard is sized in world
// units, or in pixels on the screen when its size is constrained. The store
// is one process-wide table of records by texture; drawing makes one
// instanced draw per texture and per 256 billboards, with the instance
// records streamed through the uniform block "Billboards". Main thread only;
// drawing needs the graphics context.

#include "grellwick/core/gw_defines.h"
#include "grellwick/graphics/gw_texture_manager.h"
#include "grellwick/math/gw_vector.h"

namespace Kelvane::Graphics {

struct Billboard {
    int32 identifier = 0;
    Grellwick::Math::Vector3 position;
    // World units, or pixels with constrainedSize.
    Grellwick::Math::Vector2 size;
    // x1, y1, x2, y2 of the texture.
    Grellwick::Math::Vector4 textureRectangle{0.0f, 0.0f, 1.0f, 1.0f};
    // The billboard's owner; a billboard without one is not drawn.
    const void* reference = nullptr;
    // Passed to the program, which does not read it yet.
    bool constrainedY = false;
    bool constrainedSize = false;
    bool visible = true;
};

static_assert(sizeof(Billboard) == 56, "the billboard record keeps its 56-byte layout");

// Adds a record drawn with the texture; the caller picks the identifier.
void AddBillboard(Grellwick::Graphics::TextureHandle texture, const Billboard& billboard);
// Removes the texture's records with the identifier.
void RemoveBillboard(Grellwick::Graphics::TextureHandle texture, int32 identifier);

// Makes the instance buffer and the quad mesh, replacing earlier ones.
void CreateBillboardsContext();
// Deletes the instance buffer and releases the quad mesh.
void DestroyBillboardsContext();
// Draws the visible billboards with the bound billboard program; nothing is
// touched while the store is empty. Afterwards the depth test and depth
// writes are on.
void RenderBillboards();

} // namespace Kelvane::Graphics
