#pragma once
// A graphic that holds child graphics in drawing order (by depth at the time
// they are added), updates and draws them, and knows the pixel size of their
// union. It owns and deletes only the children added as managed. The list
// itself is not moved by the camera; its children are.

#include "grellwick/graphics/gw_graphic.h"

#include <list>

namespace Grellwick::Graphics {

class GraphicList : public Graphic {
public:
    GraphicList();
    ~GraphicList() override;
    GraphicList(const GraphicList&) = delete;
    GraphicList& operator=(const GraphicList&) = delete;

    void SetColor(const Color& color) override;
    PixelSpace GetPixelWidth() const override { return mPixelWidth; }
    PixelSpace GetPixelHeight() const override { return mPixelHeight; }
    void OnUpdate(float deltaTime) override;
    void OnRender() override;

    // The caller keeps owning the child and must not delete it while listed.
    void AddGraphic(Graphic* child);
    // The list owns the child from now on.
    void AddManagedGraphic(Graphic* child);
    // Removes every occurrence; deletes the child when the list owns it. The
    // pixel size stays as it was.
    void RemoveGraphic(Graphic* child);
    // Deletes the managed children and empties the list; the pixel size stays.
    void ClearGraphics();

private:
    void InsertByDepth(Graphic* child);
    void RecomputePixelSize();

    std::list<Graphic*> mChildren;
    std::list<Graphic*> mManagedChildren;
    PixelSpace mPixelWidth = 0;
    PixelSpace mPixelHeight = 0;
};

} // namespace Grellwick::Graphics
