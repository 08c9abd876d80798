/*
 * Draws a panel with a row of tab buttons along its top edge; each tab holds labelled control
 * rows, a graphics manager and a focus chain, and new rows go into the most recently added tab.
 * Each update reads navigation once, switches tabs, re-places buttons and controls relative to the
 * panel, then updates every button but only the selected tab's controls and focus.
 */
#include "source/game_client/user_interface/tabbed_display_graphic.h"

#include "source/core/log_line.h"
#include "source/game_client/client_constants.h"
#include "source/game_client/user_interface/interface_placement.h"

#include <array>

namespace Vellmara::GameClient::UserInterface {

namespace {

using Grellwick::Graphics::Sprite;
using GrellwickExpress::Graphics::NineSlice;

constexpr uint16 kButtonWidth = 200;
constexpr uint16 kButtonHeight = 60;
constexpr uint16 kPanelWidth = 1240;
constexpr uint16 kPanelHeight = 760;
// How far the buttons reach down over the panel's top edge.
constexpr float kButtonOverlap = 6.0f;
// Rows: the first centred 90 pixels below the panel's top, 80 apart; the
// label ends and the control starts 20 pixels either side of the middle.
constexpr float kFirstRowY = 90.0f;
// Row n's middle lies at 90 + 80 n pixels: 90, 170, 250.
constexpr float kRowSpacing = 80.0f;
constexpr float kColumnGap = 20.0f;

// A box of the hud sheet whose pieces 0 to firstPieces - 1 come from one set
// and the others from a second set, for boxes with only some corners round.
NineSlice MixedNineSlice(const std::string& firstPrefix, int firstPieces, const std::string& otherPrefix, uint16 width,
                         uint16 height)
{
    std::array<std::string, NineSlice::kPieceCount> names;
    for (int piece = 0; piece < NineSlice::kPieceCount; ++piece) {
        // Each name is the prefix plus the piece number: with "nine_slice_round", 3 and
        // "nine_slice_square", piece 2 is "nine_slice_round2" and piece 3 "nine_slice_square3".
        names[static_cast<size_t>(piece)] = (piece < firstPieces ? firstPrefix : otherPrefix) + std::to_string(piece);
    }
    auto sprite = [&names](size_t piece) { return Sprite("hud_sheet", names[piece]); };
    return NineSlice(sprite(0), sprite(1), sprite(2), sprite(3), sprite(4), sprite(5), sprite(6), sprite(7), sprite(8),
                     width, height);
}

} // namespace

TabbedButtonGraphic::TabbedButtonGraphic(const std::string& name)
    : SpriteButtonGraphic(name, 1),
      mOutline(MixedNineSlice("nine_slice_round_outline", 3, "nine_slice_square_outline", kButtonWidth, kButtonHeight))
{
    // The base built a 350 x 60 round background; this 200 x 60 mixed one replaces it and the
    // label is centred again at 100, 30.
    ReplaceBackground(std::make_unique<NineSlice>(
        MixedNineSlice("nine_slice_round", 3, "nine_slice_square", kButtonWidth, kButtonHeight)));
}

void TabbedButtonGraphic::OnUpdate(float deltaTime)
{
    SpriteButtonGraphic::OnUpdate(deltaTime);
    // This overwrites the hovered, clicked or at-rest colour the base just set, so the background
    // shows only whether the tab is selected.
    Background().SetColor(selected ? InterfacePalette::kBlue : InterfacePalette::kPanel);
    mOutline.SetColor(InterfacePalette::kBlue);
}

void TabbedButtonGraphic::OnRender()
{
    Background().Render();
    mOutline.Render();
    Label().Render();
}

TabbedDisplayGraphic::TabbedDisplayGraphic()
    : mPanel(MixedNineSlice("nine_slice_square", 6, "nine_slice_round", kPanelWidth, kPanelHeight)),
      mOutline(MixedNineSlice("nine_slice_square_outline", 6, "nine_slice_round_outline", kPanelWidth, kPanelHeight))
{
    mPanel.SetColor(InterfacePalette::kPanel);
    mOutline.SetColor(InterfacePalette::kBlue);
}

TabbedDisplayGraphic::~TabbedDisplayGraphic() = default;

void TabbedDisplayGraphic::AddTab(const std::string& name)
{
    const size_t index = mTabs.size();
    auto tab = std::make_unique<Tab>();
    tab->button = std::make_unique<TabbedButtonGraphic>(name);
    tab->button->SetCallback([this, index] { SelectTab(index); });
    tab->button->selected = index == 0;
    mTabs.push_back(std::move(tab));
    // Row positions restart for the new tab, since rows are only ever added to the last tab.
    mRowCount = 0;
}

void TabbedDisplayGraphic::AddControl(BaseControlGraphic* label, BaseControlGraphic* control)
{
    if (mTabs.empty()) {
        // A screen built in the wrong order loses the row, not the program.
        LogLine("Gameplay", kLogError, "Error: Can't add a control before adding at least a single tab...");
        // The display takes ownership of both pointers, so when no tab can hold them they are
        // deleted here.
        delete label;
        delete control;
        return;
    }
    const float y = static_cast<float>(mRowCount) * kRowSpacing + kFirstRowY;
    label->SetOrigin(AnchorLocation::CenterRight, {});
    // The label's right edge ends 20 pixels left of the panel's top-centre point and the control's
    // left edge starts 20 pixels right of it, both at the row's height.
    label->SetPosition(AnchorTo(*this, AnchorLocation::TopCenter, {-kColumnGap, y}));
    control->SetOrigin(AnchorLocation::CenterLeft, {});
    control->SetPosition(AnchorTo(*this, AnchorLocation::TopCenter, {kColumnGap, y}));

    Tab& tab = *mTabs.back();
    for (BaseControlGraphic* graphic : {label, control}) {
        tab.controls.push_back(graphic);
        tab.graphics.AddManagedGraphic(graphic);
        // Both go into the focus chain; one that is not focusable is passed over by it.
        tab.focus.Add(graphic);
    }
    ++mRowCount;
}

void TabbedDisplayGraphic::SelectTab(size_t index)
{
    if (index >= mTabs.size()) {
        return;
    }
    if (mSelectedTab < mTabs.size()) {
        // The focus of the tab being left is cleared so none of its controls keeps its focused
        // look; selecting the current tab again clears its focus too.
        mTabs[mSelectedTab]->focus.ClearFocus();
    }
    mSelectedTab = index;
    for (size_t tab = 0; tab < mTabs.size(); ++tab) {
        mTabs[tab]->button->selected = tab == index;
    }
}

void TabbedDisplayGraphic::OnUpdate(float deltaTime)
{
    mPanel.Update(deltaTime);
    mOutline.Update(deltaTime);
    // Panel and outline update regardless; the tabs are left alone while empty, disabled or
    // hidden.
    if (mTabs.empty() || !enabled || !IsVisible()) {
        return;
    }
    const NavigationInput navigation = ReadNavigationInput();
    SwitchTabByNavigation(navigation);
    PlaceTabs();
    for (const std::unique_ptr<Tab>& tab : mTabs) {
        tab->button->Update(deltaTime);
    }
    // The selected tab is read after the buttons update, so a tab clicked this frame is already
    // the one updated.
    Tab& selected = *mTabs[mSelectedTab];
    selected.focus.Update(navigation);
    selected.graphics.Update(deltaTime);
}

void TabbedDisplayGraphic::OnRender()
{
    mPanel.Render();
    mOutline.Render();
    for (const std::unique_ptr<Tab>& tab : mTabs) {
        tab->button->Render();
    }
    if (!mTabs.empty()) {
        mTabs[mSelectedTab]->graphics.Render();
    }
}

void TabbedDisplayGraphic::SwitchTabByNavigation(const NavigationInput& navigation)
{
    // Both tab commands at once do nothing, and there is no wrapping past the first or last tab.
    if (navigation.nextTab && !navigation.previousTab && mSelectedTab + 1 < mTabs.size()) {
        SelectTab(mSelectedTab + 1);
    } else if (navigation.previousTab && !navigation.nextTab && mSelectedTab > 0) {
        SelectTab(mSelectedTab - 1);
    }
}

void TabbedDisplayGraphic::PlaceTabs()
{
    const Vector2 screenTopLeft = AnchorTo(*this, AnchorLocation::TopLeft, {});
    float x = 0.0f;
    for (const std::unique_ptr<Tab>& tab : mTabs) {
        TabbedButtonGraphic& button = *tab->button;
        button.SetOrigin(AnchorLocation::BottomLeft, {});
        // With a bottom-left origin at y 6, each button stands above the panel's top edge and
        // reaches 6 pixels down over it; x grows by each unscaled width, giving 0, 200, 400.
        button.SetPosition(x, kButtonOverlap);
        button.SetParentTransform(screenTopLeft, mScale);
        for (BaseControlGraphic* control : tab->controls) {
            // Every tab's controls get the panel's screen top-left and scale in each frame, not
            // only the selected tab's.
            control->SetParentTransform(screenTopLeft, mScale);
        }
        x += static_cast<float>(button.GetPixelWidth());
    }
}

} // namespace Vellmara::GameClient::UserInterface
