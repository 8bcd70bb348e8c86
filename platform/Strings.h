/*
 * Lets callers read and edit a list of strings by zero-based index through an abstract interface,
 * with a vector-backed version for use without a widget.
 */
#pragma once

#include <string>
#include <vector>

// An ordered list of texts, such as the items of a drop-down.
class TStrings {
public:
    virtual ~TStrings() = default;

    virtual int Count() const = 0;
    virtual std::string Get(int index) const = 0;
    virtual void Put(int index, const std::string& text) = 0;
    virtual void Add(const std::string& text) = 0;
    virtual void Clear() = 0;
};

// A list held in memory.
class TStringList : public TStrings {
public:
    int Count() const override { return static_cast<int>(FItems.size()); }
    // A negative index turns into a huge unsigned one, so -1 fails the bounds check of at() and
    // throws std::out_of_range, as Count() does.
    std::string Get(int index) const override { return FItems.at(static_cast<std::size_t>(index)); }
    void Put(int index, const std::string& text) override { FItems.at(static_cast<std::size_t>(index)) = text; }
    void Add(const std::string& text) override { FItems.push_back(text); }
    void Clear() override { FItems.clear(); }

    // A live view, not a copy: later edits show through it, and Add may invalidate iterators taken
    // from it.
    const std::vector<std::string>& Items() const { return FItems; }

private:
    std::vector<std::string> FItems;
};
