#pragma once

// The editor's three pages as the footer's page buttons see them: 0 pedals, 1 amps, 2 cabinet.
class EditorPageSwitch
{
public:
    virtual ~EditorPageSwitch() = default;

    virtual int getCurrentView() const = 0;
    // Shows the page of that index and hides the others (all of them for another index).
    virtual void setCurrentView(int page) = 0;
};
