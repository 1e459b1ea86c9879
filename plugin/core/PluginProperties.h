#pragma once

#include "foundation/File.h"
#include "foundation/Uncopyable.h"
#include "framework/AudioApplicationDescriptor.h"
#include "framework/Singleton.h"

// The product's identity: one process-wide descriptor, made on first use and never changed.
class PluginProperties : public Vantor::AudioApplicationDescriptor,
                         public Vantor::Singleton<const PluginProperties>,
                         public Vantor::Uncopyable
{
public:
    using Vantor::Singleton<const PluginProperties>::getInstance;

    // The user's documents folder followed by "/Orvo/Sonorum/Tavish Orrin/Banks"; no override.
    Vantor::File getBanksFolder() const override;
    // The common application-data folder followed by "/Orvo/Sonorum/Tavish Orrin/Resources".
    Vantor::File getResourcesFolder() const;
    Vantor::String getResourceFileType() const;

private:
    friend class Vantor::Singleton<const PluginProperties>;
    PluginProperties();
};
