#include "grellwick/graphics/gw_graphic_list.h"

#include "grellwick/core/gw_error.h"

#include <algorithm>
#include <cmath>

namespace Grellwick::Graphics {

namespace {

// Rounded half away from zero and kept within a pixel coordinate.
PixelSpace ToPixelSpace(float size)
{
    return static_cast<PixelSpace>(std::clamp(std::lround(size), 0L, 65535L));
}

} // namespace

GraphicList::GraphicList() { SetCameraFactor({0.0f, 0.0f}); }

GraphicList::~GraphicList() { ClearGraphics(); }

void GraphicList::SetColor(const Color& color)
{
    for (Graphic* child : mChildren) {
        child->SetColor(color);
    }
    Graphic::SetColor(color);
}

void GraphicList::OnUpdate(float deltaTime)
{
    for (Graphic* child : mChildren) {
        child->Update(deltaTime);
    }
}

void GraphicList::OnRender()
{
    for (Graphic* child : mChildren) {
        if (!child->IsRelativeToParent()) {
            Core::Error::TriggerError(__FILE__, __LINE__, "gwInternalError: Not yet implemented or supported, maybe in the future.");
        }
        child->Render();
    }
}

void GraphicList::AddGraphic(Graphic* child)
{
    if (child == nullptr) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: Expected a graphic to add to the list.");
        return;
    }
    InsertByDepth(child);
    RecomputePixelSize();
}

void GraphicList::AddManagedGraphic(Graphic* child)
{
    if (child == nullptr) {
        Core::Error::TriggerError(__FILE__, __LINE__, "gwExternalError: Expected a graphic to add to the list.");
        return;
    }
    mManagedChildren.push_back(child);
    AddGraphic(child);
}

void GraphicList::RemoveGraphic(Graphic* child)
{
    mChildren.remove(child);
    const auto managed = std::find(mManagedChildren.begin(), mManagedChildren.end(), child);
    if (managed != mManagedChildren.end()) {
        mManagedChildren.erase(managed);
        delete child;
    }
}

void GraphicList::ClearGraphics()
{
    for (Graphic* child : mManagedChildren) {
        delete child;
    }
    mManagedChildren.clear();
    mChildren.clear();
}

void GraphicList::InsertByDepth(Graphic* child)
{
    // Before the first deeper child, so equal depths keep the order added.
    const auto deeper = std::find_if(mChildren.begin(), mChildren.end(),
                                     [child](const Graphic* listed) { return listed->GetDepth() > child->GetDepth(); });
    mChildren.insert(deeper, child);
}

void GraphicList::RecomputePixelSize()
{
    bool first = true;
    float minimumX = 0.0f;
    float minimumY = 0.0f;
    float maximumX = 0.0f;
    float maximumY = 0.0f;
    for (const Graphic* child : mChildren) {
        // The origin is not scaled here, unlike in drawing.
        const Math::Vector2 topLeft = child->GetPosition() - child->GetOrigin();
        const Math::Vector2 bottomRight = topLeft + Math::Vector2{child->GetPixelWidth() * child->GetScale().x,
                                                                  child->GetPixelHeight() * child->GetScale().y};
        if (first) {
            minimumX = topLeft.x;
            minimumY = topLeft.y;
            maximumX = topLeft.x;
            maximumY = topLeft.y;
            first = false;
        }
        minimumX = std::min({minimumX, topLeft.x, bottomRight.x});
        minimumY = std::min({minimumY, topLeft.y, bottomRight.y});
        maximumX = std::max({maximumX, topLeft.x, bottomRight.x});
        maximumY = std::max({maximumY, topLeft.y, bottomRight.y});
    }
    mPixelWidth = ToPixelSpace(maximumX - minimumX);
    mPixelHeight = ToPixelSpace(maximumY - minimumY);
}

} // namespace Grellwick::Graphics
