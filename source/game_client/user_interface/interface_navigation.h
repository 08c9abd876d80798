#pragma once
// Keyboard and controller navigation of the widgets, beside the mouse. Each
// frame's navigation commands are read from the key presses of the frame and
// from every standard pad's button presses; a focus chain moves the focus
// along an ordered list of controls. A focused control shows its hovered
// colours and takes "activate" as its click; "back" is for the owner of a
// screen or dialog to close it.

#include <vector>

namespace Vellmara::GameClient::UserInterface {

class BaseControlGraphic;

// The commands pressed in this frame (press edges only).
struct NavigationInput {
    // Up arrow, Shift + Tab, pad d-pad up.
    bool previous = false;
    // Down arrow, Tab, pad d-pad down.
    bool next = false;
    // Left and right arrows, pad d-pad left and right: a slider's value.
    bool decrease = false;
    bool increase = false;
    // Enter, numpad Enter, Space, pad A.
    bool activate = false;
    // Escape, pad B, pad Back.
    bool back = false;
    // Page Up and Page Down, pad left and right shoulders: the tab.
    bool previousTab = false;
    bool nextTab = false;
};

// From the process-wide key state and the controllers as read this frame.
NavigationInput ReadNavigationInput();

// An ordered list of controls (not owned) of which at most one has the focus.
// Controls that are disabled or hidden are passed over.
class FocusChain {
public:
    FocusChain() = default;
    FocusChain(const FocusChain&) = delete;
    FocusChain& operator=(const FocusChain&) = delete;

    void Add(BaseControlGraphic* control);
    // Next focuses the control after the focused one (the first when none
    // is), previous the one before (the last when none is), wrapping round.
    void Update(const NavigationInput& navigation);
    void ClearFocus();
    // Null when no control has the focus.
    BaseControlGraphic* GetFocused() const;

private:
    // The nearest control that can take the focus, stepping from start in
    // the direction (+1 or -1); none when no control can.
    int FindFocusable(int start, int step) const;
    void Focus(int index);

    std::vector<BaseControlGraphic*> mControls;
    // -1 while nothing has the focus.
    int mFocused = -1;
};

} // namespace Vellmara::GameClient::UserInterface
