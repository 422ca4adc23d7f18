#pragma once
// The designer documents built into the program.

namespace corvane::app {

class DocumentParts;

// Registers every designer part built into the program.
void RegisterBuiltInParts(DocumentParts& parts);

} // namespace corvane::app
