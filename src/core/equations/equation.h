#pragma once
// One line of an equation set and everything done with it: its data, the
// clean-up of typed text, the parser, the display text, and the 50-byte
// record the controller runs. Include the single headers where one is enough.

#include "equations/equationcompiler.h"
#include "equations/equationdecoder.h"
#include "equations/equationline.h"
#include "equations/equationparser.h"
#include "equations/expressiontext.h"
