#pragma once

#include "Win32Controls.h"

#include <functional>
#include <string>
#include <vector>

// Common part of the Win32 controls: the name, the bounds at 96 dpi, the
// control's main child window, which its parent form destroys, and the report
// of its event through the form's dispatcher.
template <class Interface>
class Win32Control : public Interface, public Win32Child {
public:
    const std::string& Name() const override { return FName; }
    TControl& Control() override { return *this; }
    std::vector<HWND> Windows() const override { return {FWindow}; }

protected:
    explicit Win32Control(const TControlDescription& d) : FName(d.Name), FBounds(d.Bounds) {}

    // Each control connects last, so that nothing its building does is reported.
    void Connect(const TControlDescription& d, const Win32EventSink& sink) {
        if (d.OnEvent) FReport = [sink, event = d.OnEvent, this] { sink(event, this); };
    }
    void Report() const {
        if (FReport) FReport();
    }
    const TBounds& Bounds() const { return FBounds; }

    HWND FWindow = nullptr;

private:
    std::string FName;
    TBounds FBounds;
    std::function<void()> FReport;
};
