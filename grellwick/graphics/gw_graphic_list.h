#pragma once
// A graphic that holds child graphics in drawing order (lowest depth first),
// updates and draws them, and keeps the pixel size of their union. Children
// added as managed belong to the list and are deleted by it; the others stay
// the caller's, who must not delete them while they are in the list.
//
// The list itself is not moved by the camera (its camera factor is (0, 0));
// its leaf children are.

#include "grellwick/graphics/gw_graphic.h"

#include <list>

namespace Grellwick::Graphics {

class GraphicList : public Graphic {
public:
    GraphicList();
    ~GraphicList() override;
    GraphicList(const GraphicList&) = delete;
    GraphicList& operator=(const GraphicList&) = delete;

    // Recolours every child, then the list.
    void SetColor(const Color& color) override;
    PixelSpace GetPixelWidth() const override { return mPixelWidth; }
    PixelSpace GetPixelHeight() const override { return mPixelHeight; }
    void OnUpdate(float deltaTime) override;
    void OnRender() override;

    // The child goes before the first child of greater depth, so equal depths
    // keep their order of adding; a later depth change does not reorder.
    void AddGraphic(Graphic* graphic);
    void AddManagedGraphic(Graphic* graphic);
    // Takes the child out of the list and deletes it when the list owns it.
    // The pixel size stays as it was.
    void RemoveGraphic(Graphic* graphic);
    // Deletes the owned children and empties the list; the pixel size stays.
    void ClearGraphics();

    const std::list<Graphic*>& GetGraphics() const { return mGraphics; }

private:
    void InsertByDepth(Graphic* graphic);
    void RecomputePixelSize();

    std::list<Graphic*> mGraphics;
    std::list<Graphic*> mManagedGraphics;
    PixelSpace mPixelWidth = 0;
    PixelSpace mPixelHeight = 0;
};

} // namespace Grellwick::Graphics
