/*
 * Makes plain success from one "OK" message shared by all calls.
 */
#include "foundation/Result.h"

namespace Vantor
{
Result Result::ok()
{
    static const String okMessage("OK");
    return Result(true, okMessage, 0);
}
} // namespace Vantor
