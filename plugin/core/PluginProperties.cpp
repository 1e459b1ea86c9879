/*
 * Describes the plugin to its framework: the constructor sets identity, versions and channel and
 * parameter counts, and the getters tell where banks and resources are kept.
 */
#include "plugin/core/PluginProperties.h"

namespace
{

// The subfolder is appended to a path that already ends in a slash, so it is passed without one.
Vantor::File productFolderUnder(int specialLocation, const char* subfolder)
{
    const Vantor::File location = Vantor::File::getSpecialLocation(specialLocation);
    return Vantor::File(location.getPath() + "/Orvo/Sonorum/Tavish Orrin/" + subfolder);
}

} // namespace

PluginProperties::PluginProperties()
{
    setPluginCode(makePluginCode("Osnv"));
    setName(Vantor::String("Orvo Sonorum - Tavish Orrin"));
    setDescription(Vantor::String("Orvo Sonorum - Tavish Orrin"));
    setVendor(Vantor::String("Orvo Duvaz"));
    setVersionText(Vantor::String("1.5.0"));
    setBuild(Vantor::String("165"));
    setSecondVersionText(Vantor::String("1.5.0"));
    setNumInputs(2);
    setNumOutputs(2);
    setFlag(false);
    setNumParameters(79);
}

Vantor::File PluginProperties::getBanksFolder() const
{
    // Worked out on the first call and kept for the life of the process; C++ makes this
    // initialisation thread-safe.
    static const Vantor::File folder = productFolderUnder(Vantor::File::userDocumentsDirectory, "Banks");
    return folder;
}

Vantor::File PluginProperties::getResourcesFolder() const
{
    static const Vantor::File folder = productFolderUnder(Vantor::File::commonApplicationDataDirectory, "Resources");
    return folder;
}

Vantor::String PluginProperties::getResourceFileType() const
{
    return Vantor::String("rsc");
}
