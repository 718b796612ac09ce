#pragma once
#include <string>
#include <string_view>

#include "core/CPManagedObject.h"

// A setting bound to a global variable, read from and written to text.
class CPDatorBase : public CPManagedObject {
public:
    explicit CPDatorBase(void* variable) : m_variable(variable) {}

    // Set, Add and Sub read the number at the start of the text (in the "C"
    // locale); a text that does not begin with a number leaves the value.
    // An int takes the number's integer part, held to its range ("1e3" and
    // "1000.7" are 1000).
    virtual CPDatorBase* Set(std::string_view text) = 0;
    virtual CPDatorBase* Add(std::string_view text) = 0;
    virtual CPDatorBase* Sub(std::string_view text) = 0;
    virtual bool Equals(std::string_view text) = 0;
    virtual bool NotEquals(std::string_view text) = 0;
    virtual bool IsList() = 0;
    virtual std::string ToString() = 0;

protected:
    void* m_variable;
};

// Over int and float.
template <class T>
class CPDator : public CPDatorBase {
public:
    explicit CPDator(T* variable) : CPDatorBase(variable) {}

    std::uint32_t GetObjectSize() override { return 24; }
    std::string GetTypeName() override { return "CPDator"; }

    CPDatorBase* Set(std::string_view text) override;
    CPDatorBase* Add(std::string_view text) override;
    CPDatorBase* Sub(std::string_view text) override;
    bool Equals(std::string_view text) override { return ToString() == text; }
    bool NotEquals(std::string_view text) override { return !Equals(text); }
    bool IsList() override { return false; }
    // int: decimal digits; float: six significant digits, no trailing
    // zeros, exponent form when very small or large ("0.5", "1", "1e-07").
    std::string ToString() override;

private:
    T& Value() { return *static_cast<T*>(m_variable); }
};

extern template class CPDator<int>;
extern template class CPDator<float>;
