#pragma once
// An equation set as keyed content lines (common/documentcontent.h): its
// options "name" and "disable all", then its lines in order as the equation
// view lists them, "(disabled)" after a line that is not run and the exact
// values of constants the list rounds. A line is
// "line N", N counting the lines the controller runs (its record number in
// the image); a comment is "comment N.K", the K-th comment after line N, so
// that the comments an image does not keep leave the other keys alone.

#include "common/documentcontent.h"
#include "equations/equationdoc.h"

namespace corvane {

[[nodiscard]] DocumentContent EquationContent(const CEquationDoc& doc);

} // namespace corvane
