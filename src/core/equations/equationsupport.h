#pragma once
// Small conversions the equation files share; not for use outside them.

#include <optional>

namespace corvane::equations {

inline std::optional<int> ToInt(double v)
{
    if (!(v >= -2147483648.0 && v <= 2147483647.0))
        return std::nullopt;
    return static_cast<int>(v);
}

// The keyword index of an operator word, without the NOT flag.
inline int KeyIndex(int op) { return op & 0xFF; }

} // namespace corvane::equations
