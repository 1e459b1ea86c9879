/*
 * Resolves the banks folder, preferring an override directory that exists over a default path
 * built from vendor and name.
 */
#include "framework/AudioApplicationDescriptor.h"

namespace Vantor
{

AudioApplicationDescriptor::AudioApplicationDescriptor() : fileType("json") {}

AudioApplicationDescriptor::~AudioApplicationDescriptor() = default;

File AudioApplicationDescriptor::getBanksFolder() const
{
    // Built once, on the first call; later vendor or name changes leave it as it is.
    static const File defaultFolder(String("${documents}/") + getVendor() + "/" + getName() + "/Banks");

    if (!banksFolderOverride.isNullOrEmpty())
    {
        const File overrideFolder(banksFolderOverride);
        if (overrideFolder.existsAsDirectory())
            return overrideFolder;
    }

    return defaultFolder;
}

} // namespace Vantor
