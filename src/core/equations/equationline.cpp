/*
 * Compares two lines field by field, leaving out only their display text.
 */
#include "equations/equationline.h"

namespace corvane {

bool CEquation::sameForm(const CEquation& other) const
{
    return target == other.target && index == other.index && disabled == other.disabled &&
           values == other.values && kinds == other.kinds && operators == other.operators;
}

} // namespace corvane
