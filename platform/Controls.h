#pragma once

#include "Strings.h"

#include <functional>
#include <string>

class TObject {
public:
    virtual ~TObject() = default;
};

// What a window's handlers may ask of its controls. Each toolkit backend
// implements these over its own widgets.
class TControl : public TObject {
public:
    virtual const std::string& Name() const = 0;
};

class TLabel : public TControl {
public:
    virtual std::string Caption() const = 0;
    virtual void Caption(const std::string& text) = 0;
};

// Setting Position reports a change, as a move by the user does.
class TTrackBar : public TControl {
public:
    virtual int Position() const = 0;
    virtual void Position(int value) = 0;
};

class TButton : public TControl {
public:
    virtual std::string Caption() const = 0;
    virtual void Caption(const std::string& text) = 0;
};

// Items are the drop-down's own list, not a copy. ItemIndex -1: none selected.
class TComboBox : public TControl {
public:
    virtual TStrings& Items() = 0;
    virtual int ItemIndex() const = 0;
    virtual void ItemIndex(int index) = 0;
};

class TRadioGroup : public TControl {
public:
    virtual int ItemIndex() const = 0;
    virtual void ItemIndex(int index) = 0;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;
