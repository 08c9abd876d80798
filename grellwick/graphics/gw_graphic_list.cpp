/*
 * Implements a graphic made of child graphics. Children stay sorted by depth when they are
 * inserted. Colour and update calls are passed on to them, and drawing walks them in list order
 * inside the list's own transform. A separate list records the children the list owns, and only
 * those are deleted. The pixel size is recomputed from the children's placed rectangles on each
 * insert.
 */
#include "grellwick/graphics/gw_graphic_list.h"

#include "grellwick/core/gw_error.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace Grellwick::Graphics {

GraphicList::GraphicList() { mCameraFactor = {0.0f, 0.0f}; }

// Deletes only the owned children; unowned ones are just forgotten.
GraphicList::~GraphicList() { ClearGraphics(); }

void GraphicList::SetColor(const Color& color)
{
    // Each child is recoloured through its own override first, then the list's own colour is
    // stored.
    for (Graphic* graphic : mGraphics) {
        graphic->SetColor(color);
    }
    Graphic::SetColor(color);
}

void GraphicList::OnUpdate(float deltaTime)
{
    // Each child's Update applies that child's own active flag. This runs only while the list
    // itself is active.
    for (Graphic* graphic : mGraphics) {
        graphic->Update(deltaTime);
    }
}

void GraphicList::OnRender()
{
    for (Graphic* graphic : mGraphics) {
        // A child that is not relative to its parent is reported, yet it is still drawn below.
        if (!graphic->IsRelativeToParent()) {
            Core::Error::TriggerError(__FILE__, __LINE__, "gwInternalError: Not yet implemented or supported, maybe in the future.");
        }
        graphic->Render();
    }
}

void GraphicList::AddGraphic(Graphic* graphic) { InsertByDepth(graphic); }

void GraphicList::AddManagedGraphic(Graphic* graphic)
{
    // The pointer is recorded as owned before insertion; adding the same pointer twice puts it in
    // the drawing list twice.
    mManagedGraphics.push_back(graphic);
    InsertByDepth(graphic);
}

void GraphicList::RemoveGraphic(Graphic* graphic)
{
    // std::list::remove drops every occurrence of the pointer.
    mGraphics.remove(graphic);
    // A child added as managed more than once is still deleted only once.
    const auto managedCount = std::erase(mManagedGraphics, graphic);
    if (managedCount > 0) {
        // Deleted only after every list entry is gone, so no dangling pointer remains; unowned
        // children are left alone.
        delete graphic;
    }
}

void GraphicList::ClearGraphics()
{
    std::unordered_set<Graphic*> deleted;
    for (Graphic* graphic : mManagedGraphics) {
        // The set skips a pointer that was recorded as owned more than once.
        if (deleted.insert(graphic).second) {
            delete graphic;
        }
    }
    mManagedGraphics.clear();
    mGraphics.clear();
}

void GraphicList::InsertByDepth(Graphic* graphic)
{
    // The strict greater-than places the new child after equal depths: adding depth 1 to depths 0,
    // 1, 1, 3 puts it just before the 3.
    const auto deeper = std::find_if(mGraphics.begin(), mGraphics.end(),
                                     [graphic](const Graphic* child) { return child->GetDepth() > graphic->GetDepth(); });
    mGraphics.insert(deeper, graphic);
    // Only insertion updates the size; removal and child moves do not.
    RecomputePixelSize();
}

void GraphicList::RecomputePixelSize()
{
    bool first = true;
    float minimumX = 0.0f;
    float minimumY = 0.0f;
    float maximumX = 0.0f;
    float maximumY = 0.0f;
    for (const Graphic* child : mGraphics) {
        // The origin is taken unscaled here, unlike in drawing.
        const float left = child->GetPosition().x - child->GetOrigin().x;
        const float top = child->GetPosition().y - child->GetOrigin().y;
        const float right = left + static_cast<float>(child->GetPixelWidth()) * child->GetScale().x;
        const float bottom = top + static_cast<float>(child->GetPixelHeight()) * child->GetScale().y;
        // The first child seeds the bounds, so an empty list gives 0 by 0 and the union need not
        // include (0, 0).
        if (first) {
            minimumX = maximumX = left;
            minimumY = maximumY = top;
            first = false;
        }
        minimumX = std::min({minimumX, left, right});
        minimumY = std::min({minimumY, top, bottom});
        maximumX = std::max({maximumX, left, right});
        maximumY = std::max({maximumY, top, bottom});
    }
    // Rounded to the nearest pixel before conversion: a span from -10.4 to 20.2 gives 30.6, which
    // becomes 31.
    mPixelWidth = gwImplementation::ToPixelSpace(std::round(maximumX - minimumX));
    mPixelHeight = gwImplementation::ToPixelSpace(std::round(maximumY - minimumY));
}

} // namespace Grellwick::Graphics
