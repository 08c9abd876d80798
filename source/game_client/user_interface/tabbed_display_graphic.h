#pragma once
// A 1240 x 760 panel with a row of tab buttons standing on its top edge; each
// tab holds rows of a label and a control. Only the selected tab's controls
// are updated and drawn; the others keep their state. A tab is selected by
// clicking its button or, from the keyboard and controllers, by "previous
// tab" and "next tab"; "previous" and "next" move the focus among the
// selected tab's controls.
//
// The owner adds every tab and row before it places or scales the display,
// so the rows land in the display's own pixel space: a row's label ends at
// x = 600 and its control starts at x = 640, the first row centred 90
// pixels below the panel's top and each further row 80 pixels lower.

#include "grellwick/express/graphics/gwx_nine_slice.h"
#include "grellwick/graphics/gw_graphic_list.h"
#include "source/game_client/user_interface/base_control_graphic.h"
#include "source/game_client/user_interface/interface_navigation.h"
#include "source/game_client/user_interface/sprite_button_graphic.h"

#include <memory>
#include <string>
#include <vector>

namespace Vellmara::GameClient::UserInterface {

// The button of one tab: 200 x 60 with rounded top corners and an outline,
// palette entry 2 while selected and entry 5 otherwise, with no hover or
// disabled colouring.
class TabbedButtonGraphic : public SpriteButtonGraphic {
public:
    explicit TabbedButtonGraphic(const std::string& name);

    void OnUpdate(float deltaTime) override;
    void OnRender() override;

    bool selected = false;

private:
    GrellwickExpress::Graphics::NineSlice mOutline;
};

class TabbedDisplayGraphic : public BaseControlGraphic {
public:
    TabbedDisplayGraphic();
    ~TabbedDisplayGraphic() override;

    Grellwick::Graphics::PixelSpace GetPixelWidth() const override { return mPanel.GetPixelWidth(); }
    Grellwick::Graphics::PixelSpace GetPixelHeight() const override { return mPanel.GetPixelHeight(); }
    void OnUpdate(float deltaTime) override;
    void OnRender() override;

    // Appends a tab; the rows added next go to it.
    void AddTab(const std::string& name);
    // Appends a row to the last tab and takes ownership of both (heap
    // objects). Before any tab there is nowhere to put them: that is
    // reported and both are deleted.
    void AddControl(BaseControlGraphic* label, BaseControlGraphic* control);

    size_t GetTabCount() const { return mTabs.size(); }
    size_t GetSelectedTab() const { return mSelectedTab; }
    // Out-of-range indices are ignored.
    void SelectTab(size_t index);
    const TabbedButtonGraphic& GetTabButton(size_t index) const { return *mTabs.at(index)->button; }
    // A tab's labels and controls in the order of adding.
    const std::vector<BaseControlGraphic*>& GetTabControls(size_t index) const { return mTabs.at(index)->controls; }

private:
    struct Tab {
        std::unique_ptr<TabbedButtonGraphic> button;
        std::vector<BaseControlGraphic*> controls;
        // Owns the controls.
        Grellwick::Graphics::GraphicList graphics;
        FocusChain focus;
    };

    void SwitchTabByNavigation(const NavigationInput& navigation);
    // Stands the buttons side by side on the panel's top edge and tells
    // them and every control where the display lies on the screen.
    void PlaceTabs();

    GrellwickExpress::Graphics::NineSlice mPanel;
    GrellwickExpress::Graphics::NineSlice mOutline;
    std::vector<std::unique_ptr<Tab>> mTabs;
    size_t mSelectedTab = 0;
    // Rows of the last tab.
    int mRowCount = 0;
};

} // namespace Vellmara::GameClient::UserInterface
