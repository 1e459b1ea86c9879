/*
 * Keeps the copied program in a function-local static reached through held.
 */
#include "editor/ProgramClipboard.h"

#include <memory>

namespace
{
std::unique_ptr<Vantor::Program>& held()
{
    static std::unique_ptr<Vantor::Program> program;
    return program;
}
} // namespace

const Vantor::Program* ProgramClipboard::get()
{
    return held().get();
}

void ProgramClipboard::copy(const Vantor::Program& program)
{
    // Copying into the existing object keeps pointers already returned by get valid.
    if (held() == nullptr)
        held() = std::make_unique<Vantor::Program>(program);
    else
        held()->copyValuesFrom(program);
}
